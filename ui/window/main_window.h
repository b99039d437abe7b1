// The main window "Form1": the channel grid, the chart frame and the bottom
// band with navigation, snapshot button and status line, under the menus
// "File", "TLM File" and "Info". It wires its panels, the Open's state and
// the background jobs together; it keeps only `SelectedChannel` and
// `ImagePath` itself.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>

#include "about_box.h"
#include "hex_log.h"
#include "live_clock.h"
#include "live_dialogs.h"
#include "live_session.h"
#include "log_file_dialog.h"
#include "message_boxes.h"
#include "open_session.h"
#include "records.h"
#include "tlm_report.h"

class QAction;
class QMenu;
class QPushButton;

namespace corvane::ui {

class ChannelGrid;
class ChartPanel;
class ChartPreparer;
class CsvExportRun;
class LimitsCommands;
class DecodeRun;
class Navigator;
class ViewMenu;
class FrameInspection;
struct ChartSeries;

inline constexpr const char* kWindowTitle = "CORVANE Telemetry Decoder (ORVELL)";
inline constexpr const char* kTooManyFiles = "Es wurden zu viele Dateien ausgewählt!";
inline constexpr int kBatteryChannel = 33;  // "Batt0 Volt", charted after every file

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
  QString ImagePath() const { return imagePath_; }
  // The chosen log files, sorted ascending ignoring case.
  const QStringList& Selection() const { return session_.Selection(); }
  int SelectedChannel() const { return selectedChannel_; }
  // Records of the latest Open, as far as they are decoded.
  std::int64_t RecordCount() const { return session_.Store()->RecordCount(); }
  const Records& Store() const { return *session_.Store(); }
  // What the grid shows: names, values and units of every channel index.
  const GridTexts& Texts() const;
  const HexLog& HexLogLines() const { return session_.HexLogLines(); }
  QString AddressPair() const { return session_.AddressPair(); }
  bool Decoding() const { return run_ != nullptr; }
  // A "Write CSV File" is being written.
  bool Exporting() const { return exportRun_ != nullptr; }
  // "File" / "Merge Duplicate Frames" is checked.
  bool MergesDuplicates() const;
  // A live session (TNC or followed log) fills the store.
  bool Live() const { return live_ != nullptr; }

  ChannelGrid& Grid() const { return *grid_; }
  Navigator& Nav() const { return *navigator_; }
  ChartPanel& Chart() const { return *chart_; }
  AboutBox* About() const { return about_; }
  ViewMenu& View() const { return *viewMenu_; }
  FrameInspection& Inspection() const { return *inspection_; }
  LimitsCommands& Limits() const { return *limits_; }

 public slots:
  // "File" / "Open": choose log files and decode them.
  void Open();
  // Decodes `paths` as if they had been chosen with Open.
  void OpenFiles(const QStringList& paths);
  // "Info": the about box, a single one.
  void ShowAbout();
  // The selection handler of a channel's selector.
  void SelectChannel(int index);
  void ShowRecord(std::int64_t position);
  // "TLM File" / "Write CSV File": every record, beside the log.
  void WriteCsvFile();
  // "TLM File" / "Write TLM File": what the grid shows, beside the log.
  void WriteTlmFile();
  // "S": the client area as a PNG with a transparent background.
  void TakeSnapshot();
  // "File" / "Connect to TNC…", "Follow Log…", "Disconnect": the live session.
  void ConnectToTnc();
  void FollowLog();
  void Disconnect();

 signals:
  // An Open's decode has ended and the window shows its last file.
  void DecodeFinished();
  // A "Write CSV File" has ended and the window has said how.
  void CsvExportEnded();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildMenus();
  void BuildClientArea();
  void ReadSettings(const QString& programFolder);
  // Writes the choice of "Merge Duplicate Frames" into conf.ini (merge_choice.cpp).
  void RememberMergeChoice(bool merge);
  void UpdateCommandStates();
  void ShowBusyPointer(bool busy);
  // A decode or an export runs: commands that would disturb it wait.
  bool Busy() const { return Decoding() || Exporting(); }

  // Output files (write_commands.cpp, snapshot_command.cpp).
  // Reports a failure with the system's reason (and `note`) and gives false.
  bool WriteOutput(const QString& path, const std::function<void(std::ostream&)>& write, const QString& note = {});
  void ReportWriteFailure(const QString& path, const QString& reason, const QString& note = {});
  QString SnapshotPath(const char* extension) const;
  void OnCsvExportProgress();
  void OnCsvExportFinished(bool written, const QString& reason);

  // The Open command (open_command.cpp).
  void BeginOpen();
  void DecodeSelection();
  void OnFileStarted(const QString& path);
  void OnProgress();
  void OnFileEnded(const QString& path, qint64 recordCount, const QString& error,
                   const std::shared_ptr<const ChartSeries>& chart);
  void OnDecodeFinished();
  void RunClosingSteps(std::int64_t recordCount, const ChartSeries* chart);

  // The live session (live_commands.cpp).
  void StartLive(const LiveTarget& target);
  void EndLiveSession();
  void OnLiveRefresh();
  void ShowLiveRecords(std::int64_t recordCount);
  void RefreshLiveChart(std::int64_t recordCount, bool last);
  void DrawPreparedLiveChart();

  // Record display and chart (record_display.cpp).
  void OnScrollChange(std::int64_t recordCount);
  // `prepared` is drawn instead when it is the chart asked for.
  void RunSelectionHandler(int index, std::int64_t recordCount, const ChartSeries* prepared = nullptr);
  void DrawChannelChart(int channel, std::int64_t recordCount, const ChartSeries* prepared = nullptr);

  std::unique_ptr<LogFileDialog> dialog_;
  std::unique_ptr<MessageBoxes> messages_;
  QString decimalPoint_;

  ChannelGrid* grid_ = nullptr;          // Option1, Label1, Text1, Label2: the channel rows
  ChartPanel* chart_ = nullptr;          // Frame1 with the chart and "B" (Check1)
  Navigator* navigator_ = nullptr;       // status line, counter, scroll bar, time stamp, link summary
  QPushButton* snapshotButton_ = nullptr;  // Command1, "S"
  QAction* openAction_ = nullptr;        // "File" / "Open"
  QAction* mergeAction_ = nullptr;       // "File" / "Merge Duplicate Frames"
  QString settingsPath_;                 // the conf.ini the window writes its choices to
  QAction* disconnectAction_ = nullptr;  // "File" / "Disconnect"
  QMenu* tlmFileMenu_ = nullptr;         // MnuSettings, "TLM File"
  QPointer<AboutBox> about_;
  FrameInspection* inspection_ = nullptr;  // "View": frame bytes, frames not decoded
  ViewMenu* viewMenu_ = nullptr;         // "View": chart channel, statistics, time axis, overlays
  LimitsCommands* limits_ = nullptr;     // limits colours, "Edit Limits…", F3 / Shift+F3

  OpenSession session_;
  std::unique_ptr<DecodeRun> run_;
  std::unique_ptr<CsvExportRun> exportRun_;
  std::function<void(const std::atomic<bool>&)> csvExportStep_;
  std::unique_ptr<LiveDialogs> liveDialogs_;
  std::shared_ptr<LiveClock> liveClock_;
  std::unique_ptr<LiveSession> live_;
  LiveProgress liveProgress_;
  std::int64_t liveShownCount_ = 0;    // records the window has taken in
  std::int64_t liveChartedCount_ = 0;  // records the chart shows or will show
  std::chrono::steady_clock::time_point liveChartDrawn_{};
  std::unique_ptr<ChartPreparer> liveChart_;  // the growing chart, made off the window's thread
  TncChoice lastTnc_;     // KISS_HOST, KISS_PORT
  QString recordingFolder_;  // LOG_PATH
  QString imagePath_;
  int selectedChannel_ = 0;
  bool busyPointer_ = false;
};

}  // namespace corvane::ui
