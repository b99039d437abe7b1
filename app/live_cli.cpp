/*
 * Runs a live decode of a TNC's TCP stream or of a log being followed, until the stop flag is set.
 * RunLive first opens every requested output and gives up before reading the source if any of them
 * failed. It then builds a pipeline plan with the source, the record outputs and EventLines.
 * EventLines both listens to the connection and observes frames, so it can print connection events
 * and reminders of silence. After Run returns, RunLive reports how the source ended and finishes
 * the outputs; a failed source, output or recording gives exit code 1.
 */
#include "live_cli.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "batch_run.h"
#include "live_settings.h"
#include "pipeline/pipeline.h"
#include "satnogs/satnogs_settings.h"
#include "tcp_source.h"

namespace corvane {

namespace {

// Connection events, one line each on stderr; while connected, every 10
// minutes of silence a line tells how long ago the last frame came, so an
// operator sees a TNC that went quiet (or a pass that has not begun). The
// pauses between attempts to reach the TNC grow to KISS_RETRY_MAX_S, as the
// window's do: a TNC that comes back is heard within seconds.
class EventLines : public ConnectionListener, public DecodeObserver {
 public:
  static constexpr std::chrono::minutes kSilenceReminder{10};

  EventLines(std::ostream& err, std::string peer, LiveClock& clock, std::chrono::seconds longestPause)
      : err_(err), peer_(std::move(peer)), clock_(clock), longestPause_(longestPause) {}
  // The pause between connection attempts grows up to this value, which comes from
  // KISS_RETRY_MAX_S.
  std::chrono::milliseconds LongestPause() const override { return longestPause_; }
  void OnConnecting() override { Line("connecting to " + peer_); }
  void OnConnected() override {
    Line("connected to " + peer_);
    StartSilence();
  }
  void OnRetrying(const std::string& reason, std::chrono::milliseconds pause) override {
    // The pause is shown in whole seconds, truncated: 2500 ms prints "2 s".
    Line(peer_ + ": " + reason + "; reconnecting in " + std::to_string(pause.count() / 1000) + " s");
  }
  void OnFrame(const Frame& /*frame*/) override {
    // A frame restarts the silence and records when it came, so later reminders say "last frame"
    // instead of counting from the connection.
    StartSilence();
    lastFrame_ = silentSince_;
  }
  void OnWaiting() override {
    const auto now = clock_.Now();
    // due counts the whole reminder periods of the current silence: after 25 minutes it is 2. A
    // line prints only when due exceeds reminders_, so each period gives at most one line, and the
    // first comes after 10 minutes.
    const auto due = (now - silentSince_) / kSilenceReminder;
    if (due <= reminders_) return;
    reminders_ = due;
    const auto minutes = [&](auto since) {
      return std::to_string(std::chrono::duration_cast<std::chrono::minutes>(now - since).count()) + " min ago";
    };
    Line(peer_ + ": " + (lastFrame_ ? "last frame " + minutes(*lastFrame_) : "no frame since connecting " + minutes(silentSince_)));
  }
  void Line(const std::string& text) { err_ << "corvane-cli: " << text << '\n' << std::flush; }

 private:
  void StartSilence() {
    silentSince_ = clock_.Now();
    // Every connection or frame resets the reminder count, so reminders count from the new
    // silence.
    reminders_ = 0;
  }

  std::ostream& err_;
  std::string peer_;
  LiveClock& clock_;
  std::chrono::seconds longestPause_;
  std::chrono::system_clock::time_point silentSince_{};
  std::optional<std::chrono::system_clock::time_point> lastFrame_;
  std::int64_t reminders_ = 0;
};

}  // namespace

std::optional<TncAddress> ParseTncAddress(const std::string& text, std::string& error) {
  // The port follows the last colon, so a bracketed IPv6 host such as [::1]:8001 keeps its own
  // colons.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon + 1 == text.size()) {
    error = "--tnc needs HOST:PORT, not " + text;
    return std::nullopt;
  }
  TncAddress address;
  address.host = text.substr(0, colon);
  // Surrounding brackets are removed before the host name is checked.
  if (address.host.size() >= 2 && address.host.front() == '[' && address.host.back() == ']')
    address.host = address.host.substr(1, address.host.size() - 2);
  const std::string port = text.substr(colon + 1);
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), address.port);
  // The whole text after the colon must be the number. from_chars stops early on "80x", which is
  // refused, and so are 0 and 65536.
  if (ec != std::errc{} || end != port.data() + port.size() || address.port < 1 || address.port > 65535) {
    error = "--tnc: the port must be a number from 1 to 65535, not " + port;
    return std::nullopt;
  }
  // This check comes after the port check, so ":8001" reports the missing host.
  if (address.host.empty()) {
    error = "--tnc needs a host before the port";
    return std::nullopt;
  }
  if (const std::string reason = CheckHostName(address.host); !reason.empty()) {
    error = "--tnc: unknown host " + address.host + ": " + reason;
    return std::nullopt;
  }
  return address;
}

int RunLive(const Options& options, CliStreams streams, char decimalSeparator, std::atomic<bool>& stop) {
  OutputContext context = CliOutputContext(streams, decimalSeparator);
  context.live = true;
  std::vector<std::unique_ptr<Output>> outputs = MakeOutputs(options, context);
  for (const std::unique_ptr<Output>& output : outputs) {
    // Any output that could not be opened ends the run before the source is read.
    if (output->Opened()) continue;
    FinishOutputs(outputs);  // tells which cannot be written, and why
    return 1;
  }

  PipelinePlan plan;
  for (const std::unique_ptr<Output>& output : outputs) plan.recordOutputs.push_back(output.get());
  plan.stop = &stop;
  const std::string name = options.tnc ? *options.tnc : *options.follow;
  // A clock from the caller is used when one is given, otherwise the system's.
  plan.clock = streams.clock ? streams.clock : std::make_shared<SystemClock>();
  const LiveSettings settings = ReadLiveSettings(ProgramSettingsPaths());
  EventLines events(streams.err, name, *plan.clock, std::chrono::seconds(settings.kissRetryMaxS));
  bool recordingFailed = false;
  if (options.tnc) {
    plan.source.kind = PipelineSource::Kind::Tnc;
    plan.source.host = options.tncAddress.host;
    plan.source.port = options.tncAddress.port;
    plan.source.name = name;
    plan.hooks.connection = &events;
    plan.observers.push_back(&events);
    if (options.recordLog) {
      std::string folder = *options.recordLog;
      // A trailing '/' lets the recording's file name be appended to the folder directly.
      if (!folder.empty() && folder.back() != '/') folder += '/';
      plan.source.recordingFolder = folder;
      plan.hooks.recordingReport = [&](const std::string& path, const std::string& reason) {
        // An empty reason means writing works again. Any failure is remembered for the exit code,
        // even if recording later recovers.
        if (!reason.empty()) recordingFailed = true;
        events.Line(reason.empty() ? "recording to " + path + " again" : "cannot write " + path + ": " + reason);
      };
      plan.hooks.recordingNotice = [&](const std::string& path, const std::string& notice) {
        events.Line(path + ": " + notice);
      };
      events.Line("recording to " + folder + "corvane_YYYY-MM-DD.kss (UTC date)");
    }
  } else {
    plan.source.kind = PipelineSource::Kind::FollowedLog;
    plan.source.followedLog = name;
    plan.hooks.startedOver = [&](const std::string& how) { events.Line(name + " was " + how + ": decoding it from its start"); };
    events.Line("following " + name);
  }
  Pipeline pipeline(std::move(plan));
  // The first summary describes the run's single live source.
  const FileSummary summary = pipeline.Run().front();
  if (summary.bytes > 0 && summary.frames == 0)  // a TNC that sends no KISS, or a log that is none
    events.Line(name + ": no KISS frame in the " + std::to_string(summary.bytes) + " bytes received");
  // A TNC run reports the summary's record count. A followed log that ended without error reports
  // the pipeline's unstored records instead.
  if (options.tnc) events.Line("disconnected from " + name + " after " + std::to_string(summary.records) + " records");
  else if (summary.ok()) events.Line("stopped following " + name + " after " + std::to_string(pipeline.UnstoredRecords()) + " records");

  int exitCode = 0;
  if (!summary.ok()) {
    streams.err << "corvane-cli: " << summary.path << ": " << summary.error << '\n';
    exitCode = 1;
  }
  // Outputs are finished whatever happened to the source or the recording.
  if (!FinishOutputs(outputs)) exitCode = 1;
  if (recordingFailed) exitCode = 1;
  return exitCode;
}

}  // namespace corvane
