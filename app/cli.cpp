// corvane-cli's command line: its options, and the run they ask for.
#include "cli.h"

#include <charconv>
#include <optional>
#include <string>
#include <variant>

#include "batch_run.h"
#include "cli_options.h"
#include "live_cli.h"
#include "program_info.h"

namespace corvane {

namespace {

constexpr const char* kUsage =
    "usage: corvane-cli [--csv PATH] [--jsonl PATH] [--tlm PATH [--record N]] [--rejected PATH]\n"
    "                   [--merge-duplicates] [--limits-report PATH [--limits FILE]] LOG...\n"
    "       corvane-cli --tnc HOST:PORT [--record-log DIR] [--csv PATH] [--jsonl PATH]\n"
    "       corvane-cli --follow LOG [--csv PATH] [--jsonl PATH]\n"
    "       corvane-cli --help | --version\n"
    "\n"
    "Decodes the telemetry of QT7ORB-1 from KISS ground-station logs (also with\n"
    "gr-satellites' time stamps) and SatNOGS DB frame exports (text or JSON). The\n"
    "logs are decoded in ascending order of their full paths, ignoring case, into\n"
    "one list of records. Without an output option it prints what each log held.\n"
    "\n"
    "  --csv PATH     all records as semicolon-separated values\n"
    "  --jsonl PATH   one JSON object per record\n"
    "  --tlm PATH     the report of one record, as the window shows it\n"
    "  --record N     the record for --tlm, counted from 1 (default 1)\n"
    "  --rejected PATH  the frames that became no record, with file, byte offset\n"
    "                 (or line of an export), reason and hex, as CSV; the first\n"
    "                 100000 are written, the rest counted on standard error\n"
    "  --merge-duplicates  a frame received again (same bytes within 30 s) adds\n"
    "                 its station and file to the earlier record, not a record\n"
    "  --limits-report PATH  one line per value out of limits: record, time,\n"
    "                 channel, value, the limit crossed and its value\n"
    "  --limits FILE  the limits for --limits-report (default: limits.ini beside\n"
    "                 the program, then the user's ~/.config/corvane/limits.ini)\n"
    "  --version      the program's version\n"
    "  --tnc HOST:PORT  decode a KISS TNC's TCP stream live (usually port 8001\n"
    "                 or 8100) until SIGINT or SIGTERM; frames get their\n"
    "                 reception time; a lost connection is tried again\n"
    "  --record-log DIR  with --tnc: record the stream in DIR/corvane_YYYY-MM-DD.kss\n"
    "  --follow LOG   decode a log while it is being written, until SIGINT or\n"
    "                 SIGTERM; a truncated or replaced log is read from its start\n"
    "\n"
    "In the live modes the outputs are written record by record as they arrive\n"
    "(\"-\" flushed per line) and connection events go to standard error.\n"
    "\n"
    "PATH - is standard output. Decimal separators follow the locale (LC_NUMERIC).\n";

struct UsageError {
  std::string message;
};

std::optional<std::int64_t> ParsePositive(const std::string& text) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value < 1) return std::nullopt;
  return value;
}

std::optional<UsageError> CheckLiveOptions(Options& options);

std::variant<Options, UsageError> ParseArgs(std::span<const std::string> args) {
  Options options;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      options.logs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      options.help = true;
      continue;
    }
    if (arg == "--version") {
      options.version = true;
      continue;
    }
    if (arg == "--merge-duplicates") {
      options.mergeDuplicates = true;
      continue;
    }
    std::optional<std::string>* target = arg == "--csv" ? &options.csv : arg == "--jsonl" ? &options.jsonl
                                         : arg == "--tlm" ? &options.tlm : arg == "--tnc" ? &options.live.tnc
                                         : arg == "--follow" ? &options.live.follow
                                         : arg == "--rejected" ? &options.rejected
                                         : arg == "--record-log" ? &options.live.recordLog
                                         : arg == "--limits-report" ? &options.limitsReport
                                         : arg == "--limits" ? &options.limitsFile : nullptr;
    if (target == nullptr && arg != "--record") return UsageError{"unknown option " + arg};
    if (i + 1 >= args.size()) return UsageError{arg + " needs a value"};
    const std::string& value = args[++i];
    if (target != nullptr) {
      *target = value;
    } else {
      const auto record = ParsePositive(value);
      if (!record) return UsageError{"--record takes a record number from 1 on, not " + value};
      options.record = *record;
      options.recordGiven = true;
    }
  }
  if (options.help || options.version) return options;
  if (options.recordGiven && !options.tlm) return UsageError{"--record goes with --tlm"};
  if (options.limitsFile && !options.limitsReport) return UsageError{"--limits goes with --limits-report"};
  if (const auto live = CheckLiveOptions(options)) return *live;
  if (options.logs.empty() && !options.live.tnc && !options.live.follow) return UsageError{"no log file given"};
  const int toStdout = (options.csv == "-") + (options.jsonl == "-") + (options.tlm == "-") + (options.rejected == "-") +
                       (options.limitsReport == "-");
  if (toStdout > 1) return UsageError{"only one output can go to standard output"};
  return options;
}

// --tnc and --follow: one live input, no logs, no report of one record.
std::optional<UsageError> CheckLiveOptions(Options& options) {
  LiveOptions& live = options.live;
  if (live.recordLog && !live.tnc) return UsageError{"--record-log goes with --tnc"};
  if (!live.tnc && !live.follow) return std::nullopt;
  if (live.tnc && live.follow) return UsageError{"--tnc and --follow cannot be used together"};
  if (!options.logs.empty()) return UsageError{"a live run (--tnc, --follow) takes no log files"};
  if (options.tlm) return UsageError{"--tlm cannot be used with --tnc or --follow"};
  if (options.rejected) return UsageError{"--rejected cannot be used with --tnc or --follow"};
  if (options.limitsReport) return UsageError{"--limits-report cannot be used with --tnc or --follow"};
  live.csv = options.csv;
  live.jsonl = options.jsonl;
  if (live.tnc) {
    std::string error;
    const auto address = ParseTncAddress(*live.tnc, error);
    if (!address) return UsageError{error};
    options.tncAddress = *address;
  }
  return std::nullopt;
}

}  // namespace

int RunCli(std::span<const std::string> args, CliStreams streams, char decimalSeparator) {
  const auto parsed = ParseArgs(args);
  if (const auto* usage = std::get_if<UsageError>(&parsed)) {
    streams.err << "corvane-cli: " << usage->message << "\n\n" << kUsage;
    return 2;
  }
  const Options& options = std::get<Options>(parsed);
  if (options.help) {
    streams.out << kUsage;
    return 0;
  }
  if (options.version) {
    streams.out << "corvane-cli " << kProgramVersion << '\n';
    return 0;
  }

  if (options.live.tnc || options.live.follow) {
    std::atomic<bool> never{false};
    return RunLive(options.live, options.tncAddress, streams, decimalSeparator, streams.stop ? *streams.stop : never);
  }

  return RunBatch(options, streams, decimalSeparator);
}

}  // namespace corvane
