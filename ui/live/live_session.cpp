/*
 * Runs one live session, either a TNC connection or a followed log, as a background job and hands
 * its progress to the window's thread. The Observer receives the pipeline's connection and frame
 * callbacks on the job's thread and keeps its own LiveReport. When the job finds an update due,
 * the Observer copies that report into mailbox_ through the job, and TakeProgress reads it back
 * through the same job. The window learns of new progress from the job's ProgressAvailable signal
 * and from a refresh timer, both emitted as Refresh. Run reads outputs_ and rejected_ when it
 * begins, so they are set before Start.
 */
#include "live/live_session.h"

#include <QFile>

#include "live_recorder.h"
#include "common/local_path.h"
#include "pipeline/pipeline.h"

namespace corvane::ui {

namespace {

// Whole seconds, truncated: 59.9 s reads as 59 s.
QString Ago(std::chrono::steady_clock::duration age) {
  return QStringLiteral("last frame %1 s ago").arg(std::chrono::duration_cast<std::chrono::seconds>(age).count());
}

}  // namespace

QString LiveStatusText(const LiveTarget& target, const LiveProgress& progress, std::int64_t records,
                       std::chrono::steady_clock::time_point now) {
  const QString name = target.Name();
  const QString lastFrame = progress.lastFrame ? Ago(now - *progress.lastFrame) : QStringLiteral("no frame yet");
  QString text;
  switch (progress.state) {
    case LiveState::Connecting:
      text = QStringLiteral("connecting to %1").arg(name);
      break;
    case LiveState::Connected:
      text = QStringLiteral("connected to %1 - %2 records, %3").arg(name).arg(records).arg(lastFrame);
      break;
    case LiveState::Retrying: {
      // Clamped at zero and rounded up: 0.4 s left reads 1 s, and a retryAt already passed reads 0
      // s.
      const auto left = std::chrono::ceil<std::chrono::seconds>(std::max(progress.retryAt - now, now - now));
      text = QStringLiteral("reconnecting to %1 in %2 s: %3").arg(name).arg(left.count()).arg(progress.reason);
      break;
    }
    case LiveState::Following:
      text = QStringLiteral("following %1 - %2 records, %3").arg(name).arg(records).arg(lastFrame);
      break;
    case LiveState::Ended:
      // An ended session with a reason, such as the pipeline's error, shows only the name and the
      // reason; without a reason it reads as a plain disconnect with the record count.
      text = progress.reason.isEmpty() ? QStringLiteral("disconnected from %1 - %2 records").arg(name).arg(records)
                                       : QStringLiteral("%1: %2").arg(name, progress.reason);
      break;
  }
  // A recording error is added in every state, so it stays on the line until a later OnRecording
  // reports an empty reason.
  if (!progress.recordingError.isEmpty())
    text += QStringLiteral(" - %1 could not be written: %2").arg(progress.recordingPath, progress.recordingError);
  return text;
}

// Runs on the session's thread: keeps what the window will want to see and
// posts it, at once for a change of the connection, throttled for frames.
class LiveSession::Observer : public DecodeObserver, public ConnectionListener {
 public:
  explicit Observer(LiveSession& session) : session_(session) {}

  std::chrono::milliseconds LongestPause() const override { return session_.longestPause_; }
  void OnStartedOver(const std::string& how) {
    ++progress_.restarts;
    progress_.restartHow = QString::fromStdString(how);
    // Counting restarts lets the window tell of each start-over once, by comparing this count with
    // the one it took last.
    Publish(true);
  }
  void OnConnecting() override {
    progress_.state = LiveState::Connecting;
    Publish(true);
  }
  void OnConnected() override {
    progress_.state = LiveState::Connected;
    // connectedAt is where the quiet time is measured from until the first frame arrives.
    progress_.connectedAt = std::chrono::steady_clock::now();
    Publish(true);
  }
  void OnRetrying(const std::string& reason, std::chrono::milliseconds pause) override {
    progress_.state = LiveState::Retrying;
    progress_.reason = QString::fromLocal8Bit(reason);
    progress_.retryAt = std::chrono::steady_clock::now() + pause;
    Publish(true);
  }
  DecodeEvents Wants() const override { return {DecodeEvent::Frame}; }
  void OnFrame(const Frame& /*frame*/) override {
    progress_.lastFrame = std::chrono::steady_clock::now();
    ++progress_.frames;
    // Frames can arrive often, so they are published only when the job finds an update due, while
    // connection changes force one.
    Publish(false);
  }
  void OnRecording(const std::string& path, const std::string& reason) {
    progress_.recordingPath = FromLocalPath(path);
    progress_.recordingError = QString::fromLocal8Bit(reason);
    Publish(true);
  }
  void SetState(LiveState state, const QString& reason = {}) {
    progress_.state = state;
    progress_.reason = reason;
    Publish(true);
  }
  void SetInitialState(LiveState state) { progress_.state = state; }
  void SetRecordingPath(const std::string& path) { progress_.recordingPath = FromLocalPath(path); }

 private:
  void Publish(bool force) {
    // When no update is due, nothing is lost: progress_ keeps accumulating, and the next publish
    // copies all of it.
    if (!session_.job_.Due(force)) return;
    // mailbox_ is written here, on the session's thread, only inside the job's Publish, and is
    // read back through the job's TakeProgress.
    session_.job_.Publish([this] { session_.mailbox_ = progress_; });
  }

  LiveSession& session_;
  LiveReport progress_;
};

LiveSession::LiveSession(std::shared_ptr<Records> records, LiveTarget target, std::shared_ptr<LiveClock> clock,
                         QObject* parent)
    : QObject(parent),
      records_(std::move(records)),
      target_(std::move(target)),
      clock_(clock ? std::move(clock) : std::make_shared<SystemClock>()),
      observer_(std::make_unique<Observer>(*this)) {
  // The window sees this initial state until the first publish. The observer gets the same state
  // and recording path, so its first report does not undo them.
  mailbox_.state = target_.kind == LiveTarget::Kind::Tnc ? LiveState::Connecting : LiveState::Following;
  if (target_.kind == LiveTarget::Kind::Tnc) {
    // The recording file's name comes from the clock at construction, so a supplied clock decides
    // it.
    mailbox_.recordingPath = target_.folder + QString::fromStdString(LiveRecorder::FileName(clock_->Now()));
    observer_->SetRecordingPath(LocalPath(mailbox_.recordingPath));
  }
  observer_->SetInitialState(mailbox_.state);
  connect(&job_, &BackgroundJob::ProgressAvailable, this, &LiveSession::Refresh);
  connect(&refresh_, &QTimer::timeout, this, &LiveSession::Refresh);
  // The timer makes the window refresh even when no new progress arrives, which keeps the seconds
  // since the last frame and the retry countdown moving.
  refresh_.setInterval(kRefreshInterval);
}

LiveSession::~LiveSession() { Stop(); }

void LiveSession::Start() {
  running_ = true;
  refresh_.start();
  job_.Start([this] { Run(); });
}

void LiveSession::Stop() {
  job_.Stop();
  refresh_.stop();
  running_ = false;
}

void LiveSession::Run() {
  PipelinePlan plan;
  plan.observers = {observer_.get(), rejected_.get()};
  plan.store = records_.get();
  // The pipeline is given the job's stop request, which is how Stop reaches a running session.
  plan.stop = &job_.StopRequest();
  plan.clock = clock_;
  if (target_.kind == LiveTarget::Kind::Tnc) {
    plan.source.kind = PipelineSource::Kind::Tnc;
    plan.source.host = target_.host.toStdString();
    plan.source.port = target_.port;
    plan.source.recordingFolder = LocalPath(target_.folder);
    plan.hooks.connection = observer_.get();
    plan.hooks.recordingReport = [this](const std::string& path, const std::string& reason) {
      observer_->OnRecording(path, reason);
    };
  } else {
    plan.source.kind = PipelineSource::Kind::FollowedLog;
    plan.source.followedLog = LocalPath(target_.log);
    plan.hooks.startedOver = [this](const std::string& how) { observer_->OnStartedOver(how); };
  }
  for (const std::shared_ptr<Output>& output : outputs_) plan.recordOutputs.push_back(output.get());
  // A live plan has one source, so the first summary is the session's; its error is empty when the
  // session ends without one.
  const FileSummary summary = Pipeline(std::move(plan)).Run().front();
  for (const std::shared_ptr<Output>& output : outputs_) output->Finish();  // failures are told by the output
  // Setting Ended forces a last publish after the outputs have finished, so the final report
  // carries the pipeline's error as its reason.
  observer_->SetState(LiveState::Ended, QString::fromLocal8Bit(summary.error));
}

LiveReport LiveSession::TakeProgress() {
  return job_.TakeProgress([this] { return mailbox_; });
}

}  // namespace corvane::ui
