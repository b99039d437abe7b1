// The main window "Form1": the channel grid, the chart frame and the bottom
// band with the navigator, the snapshot button and the status line, under
// the menus "File", "TLM File", "View" and "Info". It builds the menus from
// one table and hands each command to a feature object (open, exports,
// snapshot, live, limits, inspection, chart analysis), which keeps the
// command's state; the window keeps the panels and the wiring between them.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/message_boxes.h"
#include "window/about_box.h"
#include "live/live_dialogs.h"
#include "live_clock.h"
#include "open/hex_log.h"
#include "open/log_file_dialog.h"
#include "open/open_session.h"
#include "records.h"
#include "tlm_report.h"

class QAction;
class QMenu;
class QPushButton;
class QSettings;
class QScrollArea;

namespace corvane::ui {

class ChannelGrid;
class ChartAnalysis;
class ChartPanel;
class ConnectionIndicator;
class ExportsFeature;
class FrameInspection;
class LimitsCommands;
class LiveFeature;
class MessageLog;
class Navigator;
class NetworkFeature;
class OpenFeature;
class RecordDisplay;
class SnapshotFeature;
class WindowActivity;
struct MenuItem;

inline constexpr const char* kWindowTitle = "CORVANE Telemetry Decoder (ORVELL)";

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Where the window asks the user; the toolkit's dialogs when left empty.
  struct Seams {
    std::unique_ptr<LogFileDialog> dialog;
    std::unique_ptr<MessageBoxes> messages;
    // The folder conf.ini is read from and snapshots go to unless it names
    // another; the executable's folder when empty.
    QString programFolder;
    // Called on a CSV export's thread at every progress step with the flag
    // that asks it to stop: a test holds an export there.
    std::function<void(const std::atomic<bool>& stopping)> csvExportStep;
    // The live session's dialogs and clock; the toolkit's and the system's when left empty.
    std::unique_ptr<LiveDialogs> liveDialogs;
    std::shared_ptr<LiveClock> liveClock;
  };

  explicit MainWindow(Seams seams = {}, QWidget* parent = nullptr);
  ~MainWindow() override;

  QString CurrentFile() const { return session_.CurrentFile(); }
  // Where snapshots go: a folder ending in "/", or empty for the working folder.
  QString ImagePath() const;
  // The chosen log files, sorted ascending ignoring case.
  const QStringList& Selection() const { return session_.Selection(); }
  int SelectedChannel() const;
  // Records of the latest Open, as far as they are decoded.
  std::int64_t RecordCount() const { return session_.Store()->RecordCount(); }
  const Records& Store() const { return *session_.Store(); }
  // What the grid shows: names, values and units of every channel index.
  const GridTexts& Texts() const;
  const HexLog& HexLogLines() const { return session_.HexLogLines(); }
  QString AddressPair() const { return session_.AddressPair(); }
  bool Decoding() const;
  // A "Write CSV File" is being written.
  bool Exporting() const;
  // "File" / "Merge Duplicate Frames" is checked.
  bool MergesDuplicates() const;
  // A live session (TNC or followed log) fills the store.
  bool Live() const;

  ChannelGrid& Grid() const { return *grid_; }
  Navigator& Nav() const { return *navigator_; }
  ChartPanel& Chart() const { return *chart_; }
  AboutBox* About() const { return about_; }
  ChartAnalysis& View() const { return *analysis_; }
  FrameInspection& Inspection() const { return *inspection_; }
  LimitsCommands& Limits() const { return *limits_; }
  MessageLog& Messages() const { return *messageLog_; }
  ConnectionIndicator& Indicator() const { return *indicator_; }
  NetworkFeature& Network() const { return *network_; }

  // The commands, as their menu items and buttons give them.
  void Open();
  void OpenFiles(const QStringList& paths);
  // Opens the logs named when the program was started: no user action yet,
  // so a warning already in the status line (a bad limits.ini line) stays.
  void OpenFilesNamedAtStart(const QStringList& paths);
  void SelectChannel(int index);
  void ShowRecord(std::int64_t position);
  void WriteCsvFile();
  void WriteTlmFile();
  void TakeSnapshot();
  void ConnectToTnc();
  void FollowLog();
  void Disconnect();
  void FetchFromSatnogsDb();
  // "Info": the about box, a single one.
  void ShowAbout();

 signals:
  // An Open's decode has ended and the window shows its last file.
  void DecodeFinished();
  // A "Write CSV File" has ended and the window has said how.
  void CsvExportEnded();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildClientArea();
  void BuildFeatures(Seams& seams);
  std::vector<MenuItem> MenuItems();
  void BuildMenus();
  void UpdateCommandStates();
  void ShowBusyPointer(bool busy);
  void ShowGoToRecord();
  void ShowMessageLog(bool shown);
  void ChangeMergeDuplicates(bool merge);
  void BuildMessageLog();
  void PlaceAtStart();
  void FocusChartedSelector();
  bool FocusOutsideClient() const;

  std::unique_ptr<LogFileDialog> dialog_;
  std::unique_ptr<MessageBoxes> messages_;
  std::unique_ptr<LiveDialogs> liveDialogs_;
  std::unique_ptr<QSettings> windowSettings_;  // the user's window.ini
  OpenSession session_;
  WindowActivity* activity_ = nullptr;

  ChannelGrid* grid_ = nullptr;            // Option1, Label1, Text1, Label2: the channel rows
  QScrollArea* gridView_ = nullptr;        // scrolls the grid in a window too low for it
  ChartPanel* chart_ = nullptr;            // Frame1 with the chart and "B" (Check1)
  Navigator* navigator_ = nullptr;         // status line, counter, scroll bar, time stamp, link summary
  QPushButton* snapshotButton_ = nullptr;  // Command1, "S"
  RecordDisplay* display_ = nullptr;       // the shown record and the charted channel
  MessageLog* messageLog_ = nullptr;       // View > Messages
  ConnectionIndicator* indicator_ = nullptr;  // in the status bar from the first live session on

  OpenFeature* open_ = nullptr;
  ExportsFeature* exports_ = nullptr;
  SnapshotFeature* snapshot_ = nullptr;
  LiveFeature* live_ = nullptr;
  NetworkFeature* network_ = nullptr;  // made after the features whose runs it feeds, so it goes after them
  LimitsCommands* limits_ = nullptr;
  FrameInspection* inspection_ = nullptr;
  ChartAnalysis* analysis_ = nullptr;

  QAction* openAction_ = nullptr;        // "File" / "Open"
  QAction* mergeAction_ = nullptr;       // "File" / "Merge Duplicate Frames"
  QAction* disconnectAction_ = nullptr;  // "File" / "Disconnect"
  QAction* forwardAction_ = nullptr;     // "File" / "Forward to SatNOGS DB"
  QAction* influxAction_ = nullptr;      // "File" / "Send to InfluxDB"
  QMenu* tlmFileMenu_ = nullptr;         // MnuSettings, "TLM File"
  QPointer<AboutBox> about_;
  bool busyPointer_ = false;
};

}  // namespace corvane::ui
