// --influx URL: every record as a point of InfluxDB's line protocol, in
// requests of up to 5000 points or 1 s of records, sent through a durable
// outbox in the user's state folder. A batch run waits until the server has
// taken every request (or has taken none for --influx-timeout seconds); a
// live run never waits on the server and leaves what is not sent for the
// next run. The measurement is conf.ini's INFLUX_MEASUREMENT, if it names one.
// The points are formatted on two threads (influx/point_requests.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>

#include "influx/influx_sender.h"
#include "influx/line_protocol.h"
#include "influx/point_requests.h"
#include "inputs/input_forms.h"
#include "outbox/outbox.h"
#include "outputs/output_rows.h"
#include "settings_file.h"
#include "small_text_file.h"

namespace corvane {

namespace {

constexpr std::size_t kPointsPerRequest = 5000;
constexpr auto kRequestSpan = std::chrono::seconds(1);
constexpr int kDefaultPatienceSeconds = 300;
// A batch run keeps two requests in flight: influxd parses one while the
// next arrives, on more than one core when it has them. Each record is a
// point of its own (records that share a time stamp are kept apart in ns),
// so the order in which requests arrive changes nothing in the database. A
// live run makes about one request a second and sends them one at a time,
// which also keeps its messages about a server that is down to one a try.
constexpr unsigned kBatchRequestsInFlight = 2;

// $XDG_STATE_HOME/corvane/outbox/influx-PLACE (default ~/.local/state/…),
// one outbox for each server and database.
std::string OutboxFolder(const std::string& place) {
  std::string name = "influx-";
  for (const char c : place) name += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' ? c : '_';
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/corvane/outbox/" + name;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr && home[0] != '\0' ? home : ".") + "/.local/state/corvane/outbox/" + name;
}

// "satnogs" for a frame export, "log" for a KISS log, "tnc" for a live
// stream: a record's file is a path, or the stream's name when it is not.
std::string_view SourceOf(const std::string& file, bool live) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return live ? "tnc" : "log";
  std::uint8_t head[kSniffBytes];
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  const ssize_t got = fd >= 0 ? ::read(fd, head, sizeof head) : -1;
  if (fd >= 0) ::close(fd);
  if (got <= 0) return "log";
  const std::optional<InputForm> form = ChooseInputForm({head, static_cast<std::size_t>(got)}, true);
  return form && *form != InputForm::Kiss ? "satnogs" : "log";
}

// INFLUX_MEASUREMENT of conf.ini beside the program, then of the user's;
// a file that exists and cannot be read is told.
std::string Measurement(const OutputContext& context) {
  std::string measurement(kInfluxMeasurement);
  for (const std::string& path : SettingsFilePaths(RunningProgramFolder())) {
    const SmallTextFile file = ReadSmallTextFile(path);
    if (!file.reason.empty() && !file.missing) context.err << context.program << ": " << path << ": " << file.reason << '\n';
    ForEachSettingsLine(file.text, [&](std::string_view line) {
      const auto [key, value] = SplitSettingsLine(line);
      if (key == "INFLUX_MEASUREMENT") measurement = value.empty() ? kInfluxMeasurement : value;
    });
  }
  return measurement;
}

std::string Requests(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " request" : " requests");
}

// An --influx whose URL or secrets are wrong: nothing is sent, the run fails.
class UnusableInfluxOutput : public Output {
 public:
  // Told at once, before a batch run decodes for nothing.
  UnusableInfluxOutput(const std::string& message, const OutputContext& context) {
    context.err << context.program << ": " << message << '\n';
  }
  bool Opened() const override { return false; }
  bool Finish() override { return false; }
};

class InfluxOutput : public Output {
 public:
  InfluxOutput(const std::string& url, const InfluxTarget& target, std::string_view measurement,
               std::chrono::seconds patience, const OutputContext& context)
      : url_(url),
        context_(context),
        patience_(patience),
        outbox_(OutboxFolder(target.place),
                [this, sender = InfluxSender(target)](std::string_view points, const std::atomic<bool>& stop) {
                  return Watched(sender(points, stop));
                },
                OutboxTimes{}, context.live ? 1 : kBatchRequestsInFlight),
        requests_(measurement, kPointsPerRequest, [this](std::string_view request) { outbox_.Append(request); }),
        flusher_(&InfluxOutput::FlushOldRequests, this) {
    if (const std::string error = outbox_.Error(); !error.empty()) Tell(error);
    ready_.store(true);
  }
  ~InfluxOutput() override { StopFlusher(); }

  bool Opened() const override { return outbox_.Error().empty(); }

  void OnRecordAccepted(const TelemetryRecord& record, std::int64_t /*number*/) override {
    if (record.File() != lastFile_) {
      lastFile_ = record.File();
      source_ = SourceOf(lastFile_, context_.live);
    }
    requests_.Add(record, source_);
  }

  bool Finish() override {
    StopFlusher();
    requests_.Flush();
    bool ok = outbox_.Error().empty();
    TellLeftOut();
    if (!ok) {
      Tell(outbox_.Error());
      return false;
    }
    if (context_.live) {
      if (const OutboxStatus status = outbox_.Status(); status.waitingItems > 0)
        Tell(Requests(status.waitingItems) + " not sent yet, left in " + outbox_.Folder() + LeftForLater(context_));
      return TellRefusals(outbox_.Status());
    }
    const bool done = outbox_.WaitUntilDone(patience_, [this](const OutboxStatus& status) { ShowProgress(status); });
    ClearProgress();
    const OutboxStatus status = outbox_.Status();
    if (!done) {
      Tell(!outbox_.Error().empty() ? outbox_.Error()
                                    : "the server took nothing for " + std::to_string(patience_.count()) +
                                          " s (" + status.lastFailure + "); " + Requests(status.waitingItems) +
                                          " left in " + outbox_.Folder() + " for the next run");
      ok = false;
    }
    return TellRefusals(status) && ok;
  }

 private:
  void Tell(const std::string& what) const {
    const std::lock_guard lock(tellMutex_);  // the sender's thread tells too
    context_.err << std::string(context_.program) + ": influx " + url_ + ": " + what + "\n" << std::flush;
  }

  // A live run tells, from the sender's thread, when the server stops taking
  // requests, how many wait, and when it takes them again; a batch run's
  // progress line and end say so instead.
  DeliveryAnswer Watched(DeliveryAnswer answer) {
    if (!context_.live || !ready_.load()) return answer;
    // The outbox counts the request in hand as waiting until this returns.
    const std::uint64_t inHand = answer.verdict == Delivery::Retry ? 0 : 1;
    const std::uint64_t waiting = outbox_.Status().waitingItems - inHand;
    if (answer.verdict == Delivery::Retry) {
      failing_.store(true);
      Tell(answer.answer + "; " + Requests(waiting) + (waiting == 1 ? " waits in " : " wait in ") + outbox_.Folder());
    } else if (failing_.exchange(false)) {
      Tell("the server takes requests again; " + Requests(waiting) + " to send");
    }
    return answer;
  }

  void TellLeftOut() const {
    const PointTally tally = requests_.Tally();
    if (tally.withoutTime > 0)
      Tell(std::to_string(tally.withoutTime) + " records without a time stamp left out");
    if (tally.nonFiniteValues > 0)
      Tell(std::to_string(tally.nonFiniteValues) + " values that are not finite (NaN, infinite) left out");
  }

  bool TellRefusals(const OutboxStatus& status) const {
    if (status.refused == 0) return true;
    Tell(Requests(status.refused) + " refused (" + status.firstRefusal + "), set aside in " +
         outbox_.RejectedPath());
    return false;
  }

  // A live run's records trickle in: a request is sent once it is 1 s old.
  void FlushOldRequests() {
    std::unique_lock lock(mutex_);
    while (!stopFlusher_) {
      tick_.wait_for(lock, kRequestSpan / 4);
      requests_.EndIfOlderThan(kRequestSpan);
    }
  }

  void StopFlusher() {
    {
      const std::lock_guard lock(mutex_);
      stopFlusher_ = true;
    }
    tick_.notify_all();
    if (flusher_.joinable()) flusher_.join();
  }

  bool ShowsProgress() const { return &context_.err == &std::cerr && ::isatty(STDERR_FILENO) == 1; }
  void ShowProgress(const OutboxStatus& status) {
    if (!ShowsProgress()) return;
    context_.err << "\rsending to " << url_ << ": " << Requests(status.waitingItems) << " left"
                 << (status.lastFailure.empty() ? "" : " (" + status.lastFailure + ")") << "\033[K" << std::flush;
    progressShown_ = true;
  }
  void ClearProgress() {
    if (progressShown_) context_.err << "\r\033[K" << std::flush;
  }

  std::string url_;
  const OutputContext& context_;
  std::chrono::seconds patience_;
  std::string lastFile_;
  std::string_view source_;
  bool progressShown_ = false;
  mutable std::mutex tellMutex_;
  std::atomic<bool> failing_{false};
  std::atomic<bool> ready_{false};
  Outbox outbox_;
  PointRequests requests_;  // after the outbox, which it hands requests to
  std::mutex mutex_;  // the flusher's stop
  std::condition_variable tick_;
  bool stopFlusher_ = false;
  std::thread flusher_;
};

}  // namespace

std::string CheckInfluxTimeout(const std::string& value) {
  int seconds = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  if (error != std::errc() || end != value.data() + value.size() || seconds < 1)
    return "--influx-timeout needs a whole number of seconds from 1, not \"" + value + "\"";
  return {};
}

std::unique_ptr<Output> MakeInfluxOutput(const OutputRequest& request, const OutputContext& context) {
  std::string error;
  const std::optional<InfluxTarget> target = ResolveInfluxTarget(request.path, error);
  if (!target) return std::make_unique<UnusableInfluxOutput>(error, context);
  int seconds = kDefaultPatienceSeconds;
  if (request.qualifier) std::from_chars(request.qualifier->data(), request.qualifier->data() + request.qualifier->size(), seconds);
  return std::make_unique<InfluxOutput>(request.path, *target, Measurement(context), std::chrono::seconds(seconds),
                                        context);
}

}  // namespace corvane
