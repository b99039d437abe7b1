#include "window/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QSignalBlocker>

#include "analysis/chart_analysis.h"
#include "chart/chart_panel.h"
#include "common/program_pictures.h"
#include "common/program_settings.h"
#include "common/screen_placement.h"
#include "common/user_settings.h"
#include "common/window_activity.h"
#include "exports/exports_feature.h"
#include "inspection/frame_inspection.h"
#include "limits/limits_commands.h"
#include "live/connection_indicator.h"
#include "live/live_feature.h"
#include "messages/message_log.h"
#include "network/network_feature.h"
#include "open/open_feature.h"
#include "snapshot/snapshot_feature.h"
#include "window/about_box.h"
#include "window/channel_grid.h"
#include "window/client_area.h"
#include "window/go_to_record_dialog.h"
#include "window/menu_table.h"
#include "window/navigator.h"
#include "window/record_display.h"
#include "window/record_keys.h"
#include "window/record_search.h"
#include "window/window_fonts.h"
#include "window/window_layout.h"
#include "window/window_place.h"

namespace corvane::ui {

MainWindow::MainWindow(Seams seams, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      dialog_(seams.dialog ? std::move(seams.dialog) : std::make_unique<QtLogFileDialog>()),
      messages_(seams.messages ? std::move(seams.messages) : std::make_unique<QtMessageBoxes>()),
      liveDialogs_(seams.liveDialogs ? std::move(seams.liveDialogs) : std::make_unique<QtLiveDialogs>()),
      windowSettings_(UserWindowSettings()),
      activity_(new WindowActivity(this)) {
  setObjectName("Form1");
  setWindowTitle(kWindowTitle);
  setWindowIcon(ProgramIcon());
  setAcceptDrops(true);
  BuildClientArea();
  BuildMessageLog();
  BuildFeatures(seams);
  BuildMenus();
  connect(activity_, &WindowActivity::Changed, this, &MainWindow::UpdateCommandStates);
  UpdateCommandStates();
  PlaceAtStart();
  FocusChartedSelector();
}

MainWindow::~MainWindow() { ShowBusyPointer(false); }

// The size and place of the last run when they lie on a screen; else the
// default size centred on the main screen, as far as the screen holds it.
void MainWindow::PlaceAtStart() {
  resize(sizeHint());  // not adjustSize(), which keeps within two thirds of the screen
  layout()->activate();  // the client area has its size before the window is shown
  if (RestoreWindowPlace(*windowSettings_, *this)) return;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  // On a screen lower than the window the chart gives way, down to its least height.
  const QMargins frame = LikelyFrame(*this);
  QRect place = rect().marginsAdded(frame);
  place.moveCenter(screen->availableGeometry().center());
  setGeometry(FitInside(place, screen->availableGeometry()).marginsRemoved(frame));
}

// Up and Down choose the charted channel, Left and Right the record, from
// the start and after "S": the focus rests on the charted channel's selector.
void MainWindow::FocusChartedSelector() { grid_->FocusSelector(display_->SelectedChannel()); }

void MainWindow::BuildClientArea() {
  auto* client = new ClientArea(this);
  client->setFont(DefaultFont());
  QPalette palette = client->palette();
  palette.setColor(QPalette::Window, kWindowGrey);
  client->setPalette(palette);
  client->setAutoFillBackground(true);
  setCentralWidget(client);

  gridView_ = new QScrollArea(client);
  gridView_->setFrameShape(QFrame::NoFrame);
  gridView_->setFocusPolicy(Qt::NoFocus);
  gridView_->viewport()->setAutoFillBackground(false);
  // The window is never narrower than the grid, whose right margin takes the vertical bar.
  gridView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_ = new ChannelGrid;
  grid_->resize(DefaultClientSize().width(), Px(kChartFrame[1]));
  gridView_->setWidget(grid_);  // the grid keeps its size; the view scrolls only when it is smaller
  chart_ = new ChartPanel(client);
  navigator_ = new Navigator(client);
  snapshotButton_ = new QPushButton("S", client);
  snapshotButton_->setObjectName("Command1");
  // A selector reached by the keyboard is scrolled into view in a low window.
  connect(qApp, &QApplication::focusChanged, gridView_, [this](QWidget*, QWidget* now) {
    if (now && gridView_->isVisible() && grid_->isAncestorOf(now)) gridView_->ensureWidgetVisible(now, 0, 0);
  });
  // A click leaves the focus where it is; Tab still reaches "S".
  snapshotButton_->setFocusPolicy(Qt::TabFocus);
  client->SetWidgets(gridView_, chart_, navigator_, snapshotButton_);
  navigator_->SetRecordDescriber([this](int position) {
    if (position < 1 || position > RecordCount()) return QString();
    const std::string_view utc = Store().At(position).Utc().substr(0, 27);
    return QString::fromUtf8(utc.data(), static_cast<qsizetype>(utc.size()));
  });
  auto* keys = new RecordKeys(*navigator_, [this] { return chart_->ShownLabelSpacing(); }, this);
  for (QWidget* area : {static_cast<QWidget*>(grid_), static_cast<QWidget*>(chart_), static_cast<QWidget*>(navigator_)})
    keys->Watch(area);
}

// The message log floats beside the window, hidden until View > Messages:
// the window keeps its size and look. It hears every message from the start.
void MainWindow::BuildMessageLog() {
  messageLog_ = new MessageLog(this);
  addDockWidget(Qt::BottomDockWidgetArea, messageLog_);
  messageLog_->setFloating(true);
  messageLog_->hide();
  connect(navigator_, &Navigator::StatusPosted, messageLog_, &MessageLog::Add);
  // A key or click anywhere in the program lets a warning in the status line give way.
  qApp->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type == QEvent::KeyPress || type == QEvent::MouseButtonPress) && watched->isWidgetType())
    navigator_->NoteUserAction();
  return QMainWindow::eventFilter(watched, event);
}

// conf.ini beside the program and then the user's, read once: where
// snapshots go, whether the snapshot button is shown, whether duplicates
// are merged, the last TNC and the recording folder.
void MainWindow::BuildFeatures(Seams& seams) {
  const QString programFolder =
      seams.programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : seams.programFolder;
  const ProgramSettings settings = ReadProgramSettings(programFolder);
  const QString settingsPath = ChoicesSettingsPath(programFolder);
  const WriteReports reports{*this, *navigator_, *messages_};
  const RunOutputsFor networkOutputs = [this](RunKind kind) { return network_->OutputsFor(kind); };

  display_ = new RecordDisplay({*grid_, *chart_, *navigator_, session_, QLocale().decimalPoint()}, this);
  analysis_ = new ChartAnalysis({*this, *chart_, *grid_, *display_, session_, *navigator_}, this);
  inspection_ = new FrameInspection({*this, session_}, this);
  grid_->InitChannelCaptions();
  open_ = new OpenFeature({*this, *dialog_, *messages_, session_, *display_, *chart_, *navigator_, *activity_,
                           settingsPath, settings.mergeDuplicates, networkOutputs},
                          this);
  exports_ = new ExportsFeature(
      {reports, *dialog_, session_, *grid_, *activity_, QLocale().decimalPoint(), std::move(seams.csvExportStep)}, this);
  snapshot_ = new SnapshotFeature(
      {reports, *centralWidget(), *grid_, *chart_, *snapshotButton_, session_, *activity_, settings.imagePath}, this);
  indicator_ = new ConnectionIndicator(this);
  indicator_->hide();
  live_ = new LiveFeature({*this, *liveDialogs_, std::move(seams.liveClock), *messages_, session_, *display_, *chart_,
                           *navigator_, *indicator_, *activity_, settingsPath, settings.imagePath, networkOutputs},
                          this);
  network_ = new NetworkFeature({*this, *messages_, *navigator_, *activity_, programFolder, settings.influxUrl,
                                 [this](const QStringList& paths) { OpenFiles(paths); }},
                                this);
  snapshotButton_->setVisible(settings.snapshotButton);
  if (!settings.note.isEmpty()) navigator_->SetStatus(settings.note);
  limits_ = new LimitsCommands({*grid_, *chart_, *navigator_, session_, programFolder}, this);

  connect(snapshotButton_, &QPushButton::clicked, this, &MainWindow::TakeSnapshot);
  connect(open_, &OpenFeature::DecodeFinished, this, [this] {
    if (!FocusOutsideClient()) FocusChartedSelector();
    emit DecodeFinished();
  });
  connect(exports_, &ExportsFeature::CsvExportEnded, this, &MainWindow::CsvExportEnded);
  connect(grid_, &ChannelGrid::ChannelClicked, analysis_, &ChartAnalysis::OnSelectorClicked);
  connect(chart_, &ChartPanel::BarsClicked, this, [this] {
    open_->SetChartBars(chart_->BarsChecked());
    display_->RedrawChart();
  });
  connect(navigator_, &Navigator::PositionChanged, this, [this] { display_->OnScrollChange(RecordCount()); });
  connect(chart_, &ChartPanel::RecordClicked, navigator_,
          [this](std::int64_t position) { navigator_->SetPosition(static_cast<int>(position)); });
  connect(display_, &RecordDisplay::StartingAfresh, live_, &LiveFeature::End);
  connect(display_, &RecordDisplay::RecordsArrived, limits_, &LimitsCommands::RecordsArrived);
  connect(display_, &RecordDisplay::RecordsArrived, this, &MainWindow::UpdateCommandStates);
  connect(display_, &RecordDisplay::RecordShown, inspection_, &FrameInspection::ShowRecord);
  connect(display_, &RecordDisplay::RecordShown, limits_, &LimitsCommands::ColourRecord);
  connect(display_, &RecordDisplay::ChannelSelected, inspection_, &FrameInspection::ChooseChannel);
}

// Every item of the menus, in order: where it goes, its text and shortcut,
// and what it does.
std::vector<MenuItem> MainWindow::MenuItems() {
  using enum MenuPlace;
  return {
      {File, "MenuFileOpen", "&Open…", QKeySequence::Open, [this](bool) { Open(); }, false, &openAction_},
      {File, "MenuGoToRecord", "&Go to Record…", Qt::CTRL | Qt::Key_G, [this](bool) { ShowGoToRecord(); }},
      {File, "MenuFileMergeDuplicates", "&Merge Duplicate Frames", {},
       [this](bool merge) { ChangeMergeDuplicates(merge); }, true, &mergeAction_},
      {File, "MenuFileConnect", "&Connect to TNC…", {}, [this](bool) { ConnectToTnc(); }},
      {File, "MenuFileFollow", "&Follow Log…", {}, [this](bool) { FollowLog(); }},
      {File, "MenuFileDisconnect", "&Disconnect", {}, [this](bool) { Disconnect(); }, false, &disconnectAction_},
      Separator(File),
      {File, "MenuFileFetchSatnogs", "Fetch from &SatNOGS DB…", {}, [this](bool) { FetchFromSatnogsDb(); }},
      {File, "MenuFileForwardSatnogs", "Forwa&rd to SatNOGS DB", {},
       [this](bool on) { forwardAction_->setChecked(network_->SetForwarding(on)); }, true, &forwardAction_},
      {File, "MenuFileSendInflux", "Send to &InfluxDB", {},
       [this](bool on) { influxAction_->setChecked(network_->SetSendingToInflux(on)); }, true, &influxAction_},
      Separator(File),
      {File, "MenuFileExit", "E&xit", Qt::CTRL | Qt::Key_Q, [this](bool) { close(); }},

      {TlmFile, "WriteCSVFile", "Write &CSV File", {}, [this](bool) { WriteCsvFile(); }},
      {TlmFile, "WriteCSVAs", "Write CSV &As…", {}, [this](bool) { navigator_->NoteUserAction(); exports_->WriteCsvAs(); }},
      {TlmFile, "WriteTLMFile", "Write &TLM File", {}, [this](bool) { WriteTlmFile(); }},
      {TlmFile, "WriteTLMAs", "Write TLM A&s…", {}, [this](bool) { navigator_->NoteUserAction(); exports_->WriteTlmAs(); }},
      Separator(TlmFile),
      {TlmFile, "ExportTable", "&Export Table…", {}, [this](bool) { navigator_->NoteUserAction(); exports_->ExportTable(); }},

      {View, "MenuChartChannel", "&Chart Channel…", Qt::CTRL | Qt::Key_L, [this](bool) { analysis_->ShowChooser(); }},
      {View, "MenuChartStatistics", "&Statistics", {}, [this](bool on) { chart_->SetStatisticsShown(on); }, true},
      {View, "MenuTimeAxis", "&Time Axis", Qt::CTRL | Qt::Key_T, [this](bool on) { chart_->SetTimeAxis(on); }, true},
      {View, "MenuFitValues", "&Fit Values to View", Qt::Key_F, [this](bool) { analysis_->FitValuesToView(); }},
      {View, "MenuAddPlot", "Add P&lot", {}, [this](bool) { analysis_->AddPlot(); }},
      {View, "MenuRemovePlot", "&Remove Plot", {}, [this](bool) { analysis_->RemovePlot(); }},
      Separator(View),
      {View, "MenuXyPlot", "&X-Y Plot…", {}, [this](bool) { analysis_->ShowXyPlot(); }},
      Separator(View),
      {View, "MenuSaveChartPicture", "Save Chart &Picture…", {}, [this](bool) { analysis_->SaveChartPicture(); }},
      {View, "MenuSaveChartData", "Save Chart &Data…", {}, [this](bool) { analysis_->SaveChartData(); }},
      Separator(View),
      {View, "MenuFrameBytes", "Frame &Bytes", {}, [this](bool) { inspection_->ShowFrameBytes(); }},
      {View, "MenuFramesNotDecoded", "Frames &Not Decoded…", {}, [this](bool) { inspection_->ShowRejectedFrames(); }},
      Separator(View),
      // "N" is "Frames Not Decoded…"
      {View, "MenuNextAnomaly", "Next &Anomaly", Qt::Key_F3, [this](bool) { limits_->NextAnomaly(); }},
      {View, "MenuPreviousAnomaly", "Pre&vious Anomaly", Qt::SHIFT | Qt::Key_F3,
       [this](bool) { limits_->PreviousAnomaly(); }},
      {View, "MenuEditLimits", "&Edit Limits…", {}, [this](bool) { limits_->EditLimits(); }},
      Separator(View),
      {View, "MenuMessages", "&Messages", {}, [this](bool on) { ShowMessageLog(on); }, true},

      {Bar, "MnuInfo", "&Info", {}, [this](bool) { ShowAbout(); }},
  };
}

void MainWindow::BuildMenus() {
  BuildMenuBar(*menuBar(), MenuItems());
  // A menu item chosen by its shortcut sends no key press the event filter
  // sees; it is the user's action all the same.
  for (QMenu* menu : menuBar()->findChildren<QMenu*>())
    for (QAction* action : menu->actions())
      if (!action->isSeparator()) connect(action, &QAction::triggered, navigator_, &Navigator::NoteUserAction);
  tlmFileMenu_ = findChild<QMenu*>("MnuSettings");
  {
    const QSignalBlocker quiet(mergeAction_);  // reading the choice is no new choice
    mergeAction_->setChecked(open_->MergesDuplicates());
  }
  forwardAction_->setChecked(network_->Forwarding());  // triggered, not toggled, calls the handler
  influxAction_->setChecked(network_->SendingToInflux());
  auto* messages = findChild<QAction*>("MenuMessages");
  connect(messageLog_, &QDockWidget::visibilityChanged, messages, [this, messages] {
    messages->setChecked(messageLog_->isVisible());
  });
  auto* timeAxis = findChild<QAction*>("MenuTimeAxis");
  connect(chart_, &ChartPanel::TimeAxisChanged, timeAxis, &QAction::setChecked);
  // F10 opens the first menu, as on other desktops.
  auto* menuKey = new QShortcut(Qt::Key_F10, this);
  connect(menuKey, &QShortcut::activated, this,
          [this] { menuBar()->setActiveAction(findChild<QMenu*>("MnuFile")->menuAction()); });
}

// The open logs were decoded the other way: the user may have them decoded again.
void MainWindow::ChangeMergeDuplicates(bool merge) {
  open_->SetMergeDuplicates(merge);
  if (activity_->Busy() || activity_->Live() || session_.Selection().isEmpty() || session_.CurrentFile().isEmpty())
    return;
  const QString question = merge ? QStringLiteral("Decode the open logs again with duplicate frames merged?")
                                 : QStringLiteral("Decode the open logs again with every frame kept?");
  const QStringList logs = session_.Selection();  // a copy: the Open chooses them anew
  if (messages_->Ask(this, QStringLiteral("Merge Duplicate Frames"), question)) OpenFiles(logs);
}

// A floating log opens fully on the window's screen.
void MainWindow::ShowMessageLog(bool shown) {
  if (shown && messageLog_->isFloating() && messageLog_->isHidden()) PlaceOnScreenOf(*messageLog_, *this);
  messageLog_->setVisible(shown);
}

void MainWindow::ShowGoToRecord() {
  ShowGoToRecordDialog(
      this, [this](const QString& text) { return FindRecord(Store(), RecordCount(), text, navigator_->Position()); },
      [this](std::int64_t position) { navigator_->SetPosition(static_cast<int>(position)); });
}

QString MainWindow::ImagePath() const { return snapshot_->ImagePath(); }
int MainWindow::SelectedChannel() const { return display_->SelectedChannel(); }
const GridTexts& MainWindow::Texts() const { return grid_->Texts(); }
bool MainWindow::Decoding() const { return activity_->Decoding(); }
bool MainWindow::Exporting() const { return activity_->Exporting(); }
bool MainWindow::MergesDuplicates() const { return open_->MergesDuplicates(); }
bool MainWindow::Live() const { return activity_->Live(); }

void MainWindow::Open() {
  navigator_->NoteUserAction();
  open_->Open();
  UpdateCommandStates();  // a refused Open leaves no record to export
}
void MainWindow::OpenFiles(const QStringList& paths) { navigator_->NoteUserAction(); open_->OpenFiles(paths); }
void MainWindow::OpenFilesNamedAtStart(const QStringList& paths) { open_->OpenFiles(paths); }
void MainWindow::SelectChannel(int index) { display_->SelectChannel(index); }
void MainWindow::ShowRecord(std::int64_t position) { display_->ShowRecord(position); }
void MainWindow::WriteCsvFile() { navigator_->NoteUserAction(); exports_->WriteCsvFile(); }
void MainWindow::WriteTlmFile() { navigator_->NoteUserAction(); exports_->WriteTlmFile(); }
void MainWindow::TakeSnapshot() {
  navigator_->NoteUserAction();
  const QWidget* before = QApplication::focusWidget();
  snapshot_->TakeSnapshot();
  if (!before || before == snapshotButton_ || QApplication::focusWidget() != before) FocusChartedSelector();
}

// The user works in another window or a dialog: the focus stays there.
bool MainWindow::FocusOutsideClient() const {
  const QWidget* focus = QApplication::focusWidget();
  return focus && !centralWidget()->isAncestorOf(focus);
}
void MainWindow::ConnectToTnc() { navigator_->NoteUserAction(); live_->ConnectToTnc(); }
void MainWindow::FollowLog() { navigator_->NoteUserAction(); live_->FollowLog(); }
void MainWindow::Disconnect() { navigator_->NoteUserAction(); live_->Disconnect(); }
void MainWindow::FetchFromSatnogsDb() { navigator_->NoteUserAction(); network_->FetchFromSatnogsDb(); }

// Commands that would disturb a running decode or CSV export wait for its
// end; the exports need a decoded log to be named after and a record.
void MainWindow::UpdateCommandStates() {
  const bool busy = activity_->Busy();
  openAction_->setEnabled(!busy);
  mergeAction_->setEnabled(!activity_->Decoding());
  disconnectAction_->setEnabled(activity_->Live());
  // The status bar comes with the first live session and stays to tell how it ended.
  if (activity_->Live() && indicator_->isHidden()) {
    statusBar()->addPermanentWidget(indicator_, 1);
    indicator_->show();
    // The window grows by the bar, as long as the user has not maximised it: the chart keeps its height.
    if (windowState() == Qt::WindowNoState) resize(width(), height() + statusBar()->sizeHint().height());
  }
  tlmFileMenu_->menuAction()->setEnabled(!busy && !session_.CurrentFile().isEmpty() && RecordCount() > 0);
  snapshotButton_->setEnabled(!busy);
  ShowBusyPointer(busy);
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
  PlaceOnScreenOf(*about_, *this);
  about_->show();
}

// Ends the program at once: a running decode stops where it is, a running
// CSV export is abandoned without leaving a file.
void MainWindow::closeEvent(QCloseEvent* event) {
  live_->End();
  open_->Stop();
  exports_->Abandon();
  ShowBusyPointer(false);
  if (about_) about_->close();
  SaveWindowPlace(*windowSettings_, *this);
  event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!activity_->Busy() && !OpenFeature::DroppedLogs(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QStringList paths = OpenFeature::DroppedLogs(event->mimeData());
  if (activity_->Busy() || paths.isEmpty()) return;
  event->acceptProposedAction();
  OpenFiles(paths);
}

}  // namespace corvane::ui
