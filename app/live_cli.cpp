#include "live_cli.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "followed_file_source.h"
#include "live_recorder.h"
#include "log_decoder.h"
#include "observer_list.h"
#include "streaming_export.h"
#include "tcp_source.h"

namespace corvane {

namespace {

// Connection events, one line each on stderr.
class EventLines : public ConnectionListener {
 public:
  EventLines(std::ostream& err, std::string peer) : err_(err), peer_(std::move(peer)) {}
  void OnConnecting() override { Line("connecting to " + peer_); }
  void OnConnected() override { Line("connected to " + peer_); }
  void OnRetrying(const std::string& reason, std::chrono::milliseconds pause) override {
    Line(peer_ + ": " + reason + "; reconnecting in " + std::to_string(pause.count() / 1000) + " s");
  }
  void Line(const std::string& text) { err_ << "corvane-cli: " << text << '\n' << std::flush; }

 private:
  std::ostream& err_;
  std::string peer_;
};

// An output of the live run: standard output or a file written as it goes.
struct LiveOutput {
  std::ofstream file;
  std::ostream* stream = nullptr;
  std::string path;
};

bool OpenOutput(const std::string& path, CliStreams streams, LiveOutput& output) {
  output.path = path;
  if (path == "-") {
    output.stream = &streams.out;
    return true;
  }
  output.file.open(path, std::ios::binary | std::ios::trunc);
  if (!output.file) {
    streams.err << "corvane-cli: cannot write " << path << ": " << std::strerror(errno) << '\n';
    return false;
  }
  output.stream = &output.file;
  return true;
}

}  // namespace

std::optional<TncAddress> ParseTncAddress(const std::string& text, std::string& error) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon + 1 == text.size()) {
    error = "--tnc needs HOST:PORT, not " + text;
    return std::nullopt;
  }
  TncAddress address;
  address.host = text.substr(0, colon);
  if (address.host.size() >= 2 && address.host.front() == '[' && address.host.back() == ']')
    address.host = address.host.substr(1, address.host.size() - 2);
  const std::string port = text.substr(colon + 1);
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), address.port);
  if (ec != std::errc{} || end != port.data() + port.size() || address.port < 1 || address.port > 65535) {
    error = "--tnc: the port must be a number from 1 to 65535, not " + port;
    return std::nullopt;
  }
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

int RunLive(const LiveOptions& options, const TncAddress& tnc, CliStreams streams, char decimalSeparator,
            std::atomic<bool>& stop) {
  LiveOutput csvOut, jsonlOut;
  if (options.csv && !OpenOutput(*options.csv, streams, csvOut)) return 1;
  if (options.jsonl && !OpenOutput(*options.jsonl, streams, jsonlOut)) return 1;
  std::optional<StreamingCsv> csv;
  std::optional<StreamingJsonl> jsonl;
  ObserverList observers;
  if (csvOut.stream) observers.Add(&csv.emplace(*csvOut.stream, decimalSeparator));
  if (jsonlOut.stream) observers.Add(&jsonl.emplace(*jsonlOut.stream));

  SystemClock clock;
  Records records;
  LogDecoder decoder(records, &observers, &stop);
  FileSummary summary;
  bool recordingFailed = false;
  if (options.tnc) {
    EventLines events(streams.err, options.tnc.value());
    TcpSource source(tnc.host, tnc.port, clock, &events);
    std::unique_ptr<LiveRecorder> recorder;
    if (options.recordLog) {
      std::string folder = *options.recordLog;
      if (!folder.empty() && folder.back() != '/') folder += '/';
      recorder = std::make_unique<LiveRecorder>(
          folder, [&source] { return source.LastArrival(); },
          [&](const std::string& path, const std::string& reason) {
            if (!reason.empty()) recordingFailed = true;
            events.Line(reason.empty() ? "recording to " + path + " again" : "cannot write " + path + ": " + reason);
          });
      observers.Add(recorder.get());
      events.Line("recording to " + folder + "corvane_YYYY-MM-DD.kss (UTC date)");
    }
    decoder.StampReceptionTimes([&source] { return source.LastArrival(); });
    summary = decoder.Decode(source, *options.tnc);
    events.Line("disconnected from " + *options.tnc + " after " + std::to_string(summary.records) + " records");
  } else {
    EventLines events(streams.err, *options.follow);
    FollowedFileSource source(*options.follow, clock);
    if (!source.IsOpen()) {
      streams.err << "corvane-cli: " << *options.follow << ": " << source.Error() << '\n';
      return 1;
    }
    source.OnStartOver([&](const std::string& how) { events.Line(*options.follow + " was " + how + ": decoding it from its start"); });
    events.Line("following " + *options.follow);
    summary = decoder.Decode(source, *options.follow);
    events.Line("stopped following " + *options.follow + " after " + std::to_string(records.RecordCount()) + " records");
  }

  int exitCode = 0;
  if (!summary.ok()) {
    streams.err << "corvane-cli: " << summary.path << ": " << summary.error << '\n';
    exitCode = 1;
  }
  for (LiveOutput* output : {&csvOut, &jsonlOut}) {
    if (!output->stream) continue;
    output->stream->flush();
    if (output->file.is_open()) output->file.close();
    if (output->path != "-" ? output->file.fail() : !*output->stream) {
      streams.err << "corvane-cli: cannot write " << (output->path == "-" ? "to standard output" : output->path) << '\n';
      exitCode = 1;
    }
  }
  if (recordingFailed) exitCode = 1;
  return exitCode;
}

}  // namespace corvane
