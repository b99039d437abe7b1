// The live session's commands: "File" / "Connect to TNC…", "Follow Log…" and
// "Disconnect", and bringing the window up to date as records arrive. The
// session itself (sources, decoder, recording) runs in LiveSession; the
// growing chart is made on a preparer's thread, at most every quarter second.
#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "live/live_dialogs.h"
#include "live/live_session.h"

class QWidget;

namespace corvane::ui {

class ChartPanel;
class ConnectionIndicator;
class ChartPreparer;
class MessageBoxes;
class Navigator;
class OpenSession;
class RecordDisplay;
class WindowActivity;

class LiveFeature : public QObject {
  Q_OBJECT

 public:
  struct Needs {
    QWidget& window;
    LiveDialogs& dialogs;
    std::shared_ptr<LiveClock> clock;  // the system's when empty
    MessageBoxes& messages;
    OpenSession& session;
    RecordDisplay& display;
    const ChartPanel& chart;
    Navigator& navigator;
    ConnectionIndicator& indicator;
    WindowActivity& activity;
    QString settingsPath;  // the conf.ini KISS_HOST, KISS_PORT and LOG_PATH are read from and written to
    QString imagePath;     // the recording folder when LOG_PATH names none
    RunOutputsFor outputs;  // the network outputs a session feeds
  };

  LiveFeature(Needs needs, QObject* parent);
  ~LiveFeature() override;

  bool Live() const { return live_ != nullptr; }
  void ConnectToTnc();
  void FollowLog();
  // Ends the session and tells its last records and how it ended.
  void Disconnect();
  // Ends the session without a word: an Open takes the store.
  void End();

 private:
  void Start(LiveTarget target);
  // Whether the session continues the records shown; nothing when the user cancelled.
  std::optional<bool> ContinueShownRecords();
  void TellChanges(const LiveReport& before, std::int64_t recordCount);
  void WriteStatusLine(std::int64_t recordCount);
  void SetSession(std::unique_ptr<LiveSession> live);
  void OnRefresh();
  void ShowRecords(std::int64_t recordCount);
  void RefreshChart(std::int64_t recordCount, bool last);
  void DrawPreparedChart();

  Needs needs_;
  TncChoice lastTnc_;        // KISS_HOST, KISS_PORT
  QString recordingFolder_;  // LOG_PATH
  std::chrono::seconds longestPause_;  // KISS_RETRY_MAX_S
  std::unique_ptr<LiveSession> live_;
  LiveReport progress_;
  std::int64_t shownCount_ = 0;    // records the window has taken in
  std::int64_t chartedCount_ = 0;  // records the chart shows or will show
  std::chrono::steady_clock::time_point chartDrawn_{};
  std::unique_ptr<ChartPreparer> chart_;  // the growing chart, made off the window's thread
};

}  // namespace corvane::ui
