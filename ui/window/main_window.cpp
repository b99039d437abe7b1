#include "main_window.h"

#include <QApplication>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QLocale>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>

#include "about_box.h"
#include "channel_grid.h"
#include "chart_panel.h"
#include "chart_preparer.h"
#include "csv_export_run.h"
#include "decode_run.h"
#include "frame_inspection.h"
#include "go_to_record_dialog.h"
#include "input_decode.h"
#include "limits_commands.h"
#include "log_file_dialog.h"
#include "message_boxes.h"
#include "navigator.h"
#include "program_pictures.h"
#include "program_settings.h"
#include "record_keys.h"
#include "record_search.h"
#include "view_menu.h"
#include "live_settings.h"
#include "window_fonts.h"
#include "window_layout.h"

namespace corvane::ui {

namespace {

QStringList DroppedLogs(const QMimeData* mime) {
  QStringList paths;
  if (!mime || !mime->hasUrls()) return paths;
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile() && (url.toLocalFile().endsWith(".kss", Qt::CaseInsensitive) ||
                              IsRecognisedInputFile(QFile::encodeName(url.toLocalFile()).toStdString())))
      paths << url.toLocalFile();
  return paths;
}

}  // namespace

MainWindow::MainWindow(Seams seams, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                              Qt::MSWindowsFixedSizeDialogHint),
      dialog_(seams.dialog ? std::move(seams.dialog) : std::make_unique<QtLogFileDialog>()),
      messages_(seams.messages ? std::move(seams.messages) : std::make_unique<QtMessageBoxes>()),
      decimalPoint_(QLocale().decimalPoint()),
      csvExportStep_(std::move(seams.csvExportStep)),
      liveDialogs_(seams.liveDialogs ? std::move(seams.liveDialogs) : std::make_unique<QtLiveDialogs>()),
      liveClock_(std::move(seams.liveClock)) {
  setObjectName("Form1");
  setWindowTitle(kWindowTitle);
  setWindowIcon(ProgramIcon());
  setAcceptDrops(true);
  BuildMenus();
  BuildClientArea();
  viewMenu_ = new ViewMenu(*menuBar(), *chart_,
                           {[this](int channel) { SelectChannel(channel); }, [this] { return session_.Store(); },
                            [this] { return RecordCount(); }, [this] { grid_->ShowSelection(selectedChannel_); },
                            [this](const QString& line) { navigator_->SetStatus(line); }},
                           this);
  connect(grid_, &ChannelGrid::ChannelClicked, viewMenu_, &ViewMenu::OnSelectorClicked);
  inspection_ = new FrameInspection(*viewMenu_->Menu(),
                                    {[this] { return std::shared_ptr<const Records>(session_.Store()); },
                                     [this] { return std::shared_ptr<const RejectedFrameList>(session_.Rejected()); }},
                                    this);
  grid_->InitChannelCaptions();
  const QString programFolder = seams.programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : seams.programFolder;
  ReadSettings(programFolder);
  limits_ = new LimitsCommands(*viewMenu_->Menu(), *grid_, *chart_, programFolder,
                               {[this] { return session_.Store(); }, [this] { return RecordCount(); },
                                [this] { return std::int64_t{navigator_->Position()}; },
                                [this](std::int64_t n) { navigator_->SetPosition(static_cast<int>(n)); },
                                [this](const QString& line) { navigator_->SetStatus(line); }, {}},
                               this);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

MainWindow::~MainWindow() { ShowBusyPointer(false); }

const GridTexts& MainWindow::Texts() const { return grid_->Texts(); }

void MainWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  file->setObjectName("MnuFile");
  openAction_ = file->addAction("&Open…");
  openAction_->setObjectName("MenuFileOpen");
  openAction_->setShortcut(QKeySequence::Open);
  connect(openAction_, &QAction::triggered, this, &MainWindow::Open);
  QAction* goTo = file->addAction("&Go to Record…");
  goTo->setObjectName("MenuGoToRecord");
  goTo->setShortcut(Qt::CTRL | Qt::Key_G);
  connect(goTo, &QAction::triggered, this, [this] {
    ShowGoToRecordDialog(
        this, [this](const QString& text) { return FindRecord(Store(), RecordCount(), text, navigator_->Position()); },
        [this](std::int64_t position) { navigator_->SetPosition(static_cast<int>(position)); });
  });
  mergeAction_ = file->addAction("&Merge Duplicate Frames");
  mergeAction_->setObjectName("MenuFileMergeDuplicates");
  mergeAction_->setCheckable(true);
  connect(mergeAction_, &QAction::toggled, this, &MainWindow::RememberMergeChoice);
  QAction* connectTnc = file->addAction("&Connect to TNC…");
  connectTnc->setObjectName("MenuFileConnect");
  connect(connectTnc, &QAction::triggered, this, &MainWindow::ConnectToTnc);
  QAction* follow = file->addAction("&Follow Log…");
  follow->setObjectName("MenuFileFollow");
  connect(follow, &QAction::triggered, this, &MainWindow::FollowLog);
  disconnectAction_ = file->addAction("&Disconnect");
  disconnectAction_->setObjectName("MenuFileDisconnect");
  connect(disconnectAction_, &QAction::triggered, this, &MainWindow::Disconnect);
  QAction* exit = file->addAction("E&xit");
  exit->setObjectName("MenuFileExit");
  exit->setShortcut(Qt::CTRL | Qt::Key_Q);
  connect(exit, &QAction::triggered, this, &QWidget::close);

  tlmFileMenu_ = menuBar()->addMenu("&TLM File");
  tlmFileMenu_->setObjectName("MnuSettings");
  QAction* csv = tlmFileMenu_->addAction("Write &CSV File");
  csv->setObjectName("WriteCSVFile");
  connect(csv, &QAction::triggered, this, &MainWindow::WriteCsvFile);
  QAction* tlm = tlmFileMenu_->addAction("Write &TLM File");
  tlm->setObjectName("WriteTLMFile");
  connect(tlm, &QAction::triggered, this, &MainWindow::WriteTlmFile);

  QAction* info = menuBar()->addAction("&Info");
  info->setObjectName("MnuInfo");
  connect(info, &QAction::triggered, this, &MainWindow::ShowAbout);
  // F10 opens the first menu, as on other desktops.
  auto* menuKey = new QShortcut(Qt::Key_F10, this);
  connect(menuKey, &QShortcut::activated, this, [this, file] { menuBar()->setActiveAction(file->menuAction()); });
  UpdateCommandStates();
}

void MainWindow::BuildClientArea() {
  auto* client = new QWidget(this);
  client->setFixedSize(Px(kClientWidthTwips), Px(kClientHeightTwips));
  client->setFont(DefaultFont());
  QPalette palette = client->palette();
  palette.setColor(QPalette::Window, kWindowGrey);
  client->setPalette(palette);
  client->setAutoFillBackground(true);
  setCentralWidget(client);

  grid_ = new ChannelGrid(client);
  grid_->setGeometry(0, 0, client->width(), Px(kChartFrame[1]));
  chart_ = new ChartPanel(client);
  navigator_ = new Navigator(client);
  snapshotButton_ = new QPushButton("S", client);
  snapshotButton_->setObjectName("Command1");
  snapshotButton_->setGeometry(PxRect(kSnapshotButton));
  connect(snapshotButton_, &QPushButton::clicked, this, &MainWindow::TakeSnapshot);

  connect(chart_, &ChartPanel::BarsClicked, this, [this] {
    if (run_) run_->SetChartBars(chart_->BarsChecked());
    DrawChannelChart(selectedChannel_, RecordCount());
  });
  connect(navigator_, &Navigator::PositionChanged, this, [this] { OnScrollChange(RecordCount()); });
  connect(chart_, &ChartPanel::RecordClicked, navigator_,
          [this](std::int64_t position) { navigator_->SetPosition(static_cast<int>(position)); });
  navigator_->SetRecordDescriber([this](int position) {
    if (position < 1 || position > RecordCount()) return QString();
    return QString::fromStdString(Store().At(position).Utc().substr(0, 27));
  });
  auto* keys = new RecordKeys(*navigator_, [this] { return chart_->ShownLabelSpacing(); }, this);
  for (QWidget* area : {static_cast<QWidget*>(grid_), static_cast<QWidget*>(chart_), static_cast<QWidget*>(navigator_)})
    keys->Watch(area);
}

// conf.ini beside the program and then the user's, read once: where
// snapshots go and whether the snapshot button is shown.
void MainWindow::ReadSettings(const QString& programFolder) {
  const ProgramSettings settings = ReadProgramSettings(programFolder);
  imagePath_ = settings.imagePath;
  settingsPath_ = ChoicesSettingsPath(programFolder);
  // The last TNC and the recording folder are kept where the window writes them.
  const LiveSettings live = ReadLiveSettings(QFile::encodeName(settingsPath_).toStdString());
  lastTnc_ = {QString::fromStdString(live.kissHost), live.kissPort};
  recordingFolder_ = live.logPath.empty() ? imagePath_ : QFile::decodeName(QByteArray::fromStdString(live.logPath));
  snapshotButton_->setVisible(settings.snapshotButton);
  if (!settings.note.isEmpty()) navigator_->SetStatus(settings.note);
  const QSignalBlocker quiet(mergeAction_);  // reading the choice is no new choice
  mergeAction_->setChecked(settings.mergeDuplicates);
}

// Commands that would disturb a running decode or CSV export wait for its
// end; the exports need a decoded log to be named after.
void MainWindow::UpdateCommandStates() {
  openAction_->setEnabled(!Busy());
  mergeAction_->setEnabled(!Decoding());
  disconnectAction_->setEnabled(Live());
  tlmFileMenu_->menuAction()->setEnabled(!Busy() && !session_.CurrentFile().isEmpty());
  if (snapshotButton_) snapshotButton_->setEnabled(!Busy());
  ShowBusyPointer(Busy());
}

// The busy pointer over the whole program, also over the value boxes and
// status line, which have pointers of their own.
void MainWindow::ShowBusyPointer(bool busy) {
  if (busy == busyPointer_) return;
  busyPointer_ = busy;
  if (busy) {
    setCursor(Qt::BusyCursor);
    QApplication::setOverrideCursor(Qt::BusyCursor);
  } else {
    unsetCursor();
    QApplication::restoreOverrideCursor();
  }
}

void MainWindow::ShowAbout() {
  if (about_) {
    about_->raise();
    about_->activateWindow();
    return;
  }
  about_ = new AboutBox(this);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    about_->move(screen->availableGeometry().center() - about_->rect().center());
  about_->show();
}

// Ends the program at once: a running decode stops where it is, a running
// CSV export is abandoned without leaving a file.
void MainWindow::closeEvent(QCloseEvent* event) {
  live_.reset();
  run_.reset();
  exportRun_.reset();
  ShowBusyPointer(false);
  if (about_) about_->close();
  event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!Busy() && !DroppedLogs(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QStringList paths = DroppedLogs(event->mimeData());
  if (Busy() || paths.isEmpty()) return;
  event->acceptProposedAction();
  OpenFiles(paths);
}

}  // namespace corvane::ui
