// One live session of the window, run as a background job: the frames of a
// KISS TNC's TCP port (recorded to corvane_YYYY-MM-DD.kss) or of a log still
// being written go through the decoder into the session's record store. The
// job's thread is the store's one writer; the window reads the store and
// hears about the connection through the job's mailbox.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "common/background_job.h"
#include "common/run_outputs.h"
#include "live_clock.h"
#include "records.h"
#include "rejected_frames.h"

namespace corvane::ui {

struct LiveTarget {
  enum class Kind { Tnc, FollowedLog };
  Kind kind = Kind::Tnc;
  QString host;       // Tnc
  int port = 8001;    // Tnc
  QString folder;     // Tnc: the recording folder, ending in "/" or empty
  QString log;        // FollowedLog
  // "host:port" or the log's path.
  QString Name() const { return kind == Kind::Tnc ? QStringLiteral("%1:%2").arg(host).arg(port) : log; }
};

enum class LiveState { Connecting, Connected, Retrying, Following, Ended };

struct LiveProgress {
  LiveState state = LiveState::Connecting;
  QString reason;  // Retrying: why; Ended: the input's failure, if any
  std::chrono::steady_clock::time_point retryAt{};
  std::optional<std::chrono::steady_clock::time_point> lastFrame;
  QString recordingPath;   // the file the recording goes to
  QString recordingError;  // empty while it is written
};

// The progress and what the connection indicator and the message log tell besides.
struct LiveReport : LiveProgress {
  std::chrono::steady_clock::time_point connectedAt{};  // Connected: since when
  std::int64_t frames = 0;  // frames received in this session
  int restarts = 0;         // FollowedLog: times reading started over
  QString restartHow;       // the latest: "truncated", "rewritten" or "replaced"
};

// The status line: "connecting to localhost:8001", "connected to
// localhost:8001 - 12 records, last frame 3 s ago", "reconnecting to
// localhost:8001 in 4 s: Connection refused", "disconnected from ...".
QString LiveStatusText(const LiveTarget& target, const LiveProgress& progress, std::int64_t records,
                       std::chrono::steady_clock::time_point now);

class LiveSession : public QObject {
  Q_OBJECT

 public:
  // How often the window looks for new records and refreshes the status line.
  static constexpr auto kRefreshInterval = std::chrono::milliseconds(100);

  // `clock` is for tests; the system's clock when null.
  LiveSession(std::shared_ptr<Records> records, LiveTarget target, std::shared_ptr<LiveClock> clock = {},
              QObject* parent = nullptr);
  ~LiveSession() override;  // ends the session and waits for its thread

  // Before Start: where the frames that become no record are listed.
  void SetRejectedFrames(std::shared_ptr<RejectedFrameList> list) { rejected_ = std::move(list); }
  // Before Start: outputs that hear the records too, finished when the session ends.
  void SetRecordOutputs(RunOutputs outputs) { outputs_ = std::move(outputs); }
  void Start();
  // Ends the session at once and waits for its thread.
  void Stop();
  bool Running() const { return running_; }

  const LiveTarget& Target() const { return target_; }
  // Before Start: the longest wait between attempts to reach a TNC.
  void SetLongestPause(std::chrono::seconds pause) { longestPause_ = pause; }
  // Window thread: the latest progress.
  LiveReport TakeProgress();

 signals:
  // Something changed, or the refresh interval passed: the window looks.
  void Refresh();

 private:
  class Observer;
  void Run();

  std::shared_ptr<Records> records_;
  std::shared_ptr<RejectedFrameList> rejected_;
  RunOutputs outputs_;
  LiveTarget target_;
  std::shared_ptr<LiveClock> clock_;
  std::chrono::seconds longestPause_{5};
  LiveReport mailbox_;  // guarded by the job
  bool running_ = false;
  QTimer refresh_;
  BackgroundJob job_;
  std::unique_ptr<Observer> observer_;
};

}  // namespace corvane::ui
