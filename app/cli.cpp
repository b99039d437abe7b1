#include "cli.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "program_info.h"
#include "csv_export.h"
#include "decode_order.h"
#include "duplicate_merger.h"
#include "jsonl_export.h"
#include "limits_cli.h"
#include "limits_report.h"
#include "live_cli.h"
#include "log_decoder.h"
#include "observer_list.h"
#include "output_file.h"
#include "rejected_csv.h"
#include "tlm_report.h"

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

struct Options {
  std::optional<std::string> csv, jsonl, tlm, rejected;
  std::optional<std::string> limitsReport, limitsFile;
  std::int64_t record = 1;
  bool recordGiven = false;
  bool help = false;
  bool version = false;
  bool mergeDuplicates = false;
  std::vector<std::string> logs;
  LiveOptions live;
  TncAddress tncAddress;
};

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

// Shows how far the decode of a file has come, for a terminal watching stderr.
class ProgressLine : public DecodeObserver {
 public:
  ProgressLine(std::ostream& err, const std::string& path) : err_(err), path_(path) {}
  ~ProgressLine() override {
    if (shown_) err_ << "\r\033[K" << std::flush;
  }
  void OnBetweenFrames(std::uint64_t bytesRead, std::uint64_t fileSize) override {
    if (fileSize == 0) return;
    const int percent = static_cast<int>(bytesRead * 100 / fileSize);
    if (percent == percent_) return;
    percent_ = percent;
    shown_ = true;
    err_ << "\rdecoding " << path_ << ": " << percent << '%' << std::flush;
  }

 private:
  std::ostream& err_;
  const std::string& path_;
  int percent_ = -1;
  bool shown_ = false;
};

// Columns of the summary that only some runs have: the rejected entries of
// frame exports and the merged duplicates.
struct ExtraColumns {
  bool entries = false;
  bool merged = false;
  std::string Header() const {
    return std::string(entries ? "  bad entries" : "") + (merged ? "     merged" : "");
  }
  std::string Row(const FileSummary& s) const {
    std::string row;
    char number[32];
    if (entries) {
      std::snprintf(number, sizeof number, " %12llu", static_cast<unsigned long long>(s.rejectedEntries));
      row += number;
    }
    if (merged) {
      std::snprintf(number, sizeof number, " %10llu", static_cast<unsigned long long>(s.mergedDuplicates));
      row += number;
    }
    return row;
  }
};

void PrintSummaryTable(std::ostream& out, const std::vector<FileSummary>& files, bool merged) {
  FileSummary total;
  std::size_t width = 5;
  ExtraColumns extra{false, merged};
  for (const FileSummary& f : files) width = std::max(width, f.path.size());
  for (const FileSummary& f : files) extra.entries = extra.entries || f.form != InputForm::Kiss;
  const auto row = [&](const std::string& name, const FileSummary& s) {
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, "%14llu %10llu %9llu %10llu %8llu %9llu",
                  static_cast<unsigned long long>(s.bytes), static_cast<unsigned long long>(s.frames),
                  static_cast<unsigned long long>(s.pointingRecords), static_cast<unsigned long long>(s.records),
                  static_cast<unsigned long long>(s.cutOffFrames), static_cast<unsigned long long>(s.rejectedFrames));
    out << name << std::string(width - name.size(), ' ') << numbers << extra.Row(s)
        << (s.ok() ? "" : "  (" + s.error + ")") << '\n';
  };
  out << "file" << std::string(width - 4, ' ') << "          bytes     frames  pointing    records  cut-off  rejected"
      << extra.Header() << '\n';
  for (const FileSummary& f : files) {
    row(f.path, f);
    total.bytes += f.bytes;
    total.frames += f.frames;
    total.pointingRecords += f.pointingRecords;
    total.records += f.records;
    total.cutOffFrames += f.cutOffFrames;
    total.rejectedFrames += f.rejectedFrames;
    total.rejectedEntries += f.rejectedEntries;
    total.mergedDuplicates += f.mergedDuplicates;
  }
  row("total", total);
}

// The lines and objects of an export that were not in the form.
void ReportRejectedEntries(std::ostream& err, const FileSummary& summary) {
  for (const RejectedEntry& entry : summary.rejectedDetails)
    err << "corvane-cli: " << summary.path << ':' << entry.line << ": " << entry.reason << '\n';
  if (summary.rejectedEntries > summary.rejectedDetails.size())
    err << "corvane-cli: " << summary.path << ": " << summary.rejectedEntries - summary.rejectedDetails.size()
        << " more rejected entries\n";
}

// Writes one output, to standard output for "-". False after a reported failure.
bool WriteOutput(const std::string& path, CliStreams streams, const std::function<void(std::ostream&)>& write) {
  if (path == "-") {
    write(streams.out);
    streams.out.flush();
    if (streams.out) return true;
    streams.err << "corvane-cli: cannot write to standard output\n";
    return false;
  }
  const WriteResult result = WriteFileAtomically(path, write);
  if (!result.ok) streams.err << "corvane-cli: cannot write " << path << ": " << result.error << '\n';
  return result.ok;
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

  int exitCode = 0;
  Records records;
  DuplicateMerger merger;
  std::vector<FileSummary> summaries;
  RejectedFrameList rejected;
  for (const std::string& path : DecodeOrder(options.logs)) {
    std::optional<ProgressLine> progress;
    if (streams.showProgress) progress.emplace(streams.err, path);
    ObserverList observers;
    if (progress) observers.Add(&*progress);
    if (options.rejected) observers.Add(&rejected);
    // Without an observer the decoder skips the texts only observers want.
    LogDecoder decoder(records, progress || options.rejected ? &observers : nullptr);
    if (options.mergeDuplicates) decoder.MergeDuplicates(&merger);
    summaries.push_back(decoder.DecodeLogFile(path));
    progress.reset();
    ReportRejectedEntries(streams.err, summaries.back());
    if (!summaries.back().ok()) {
      streams.err << "corvane-cli: " << path << ": " << summaries.back().error << '\n';
      exitCode = 1;
    }
  }

  const bool anyOutput = options.csv || options.jsonl || options.tlm || options.rejected || options.limitsReport;
  if (!anyOutput) PrintSummaryTable(streams.out, summaries, options.mergeDuplicates);
  if (options.csv && !WriteOutput(*options.csv, streams, [&](std::ostream& out) { WriteCsv(out, records, decimalSeparator); }))
    exitCode = 1;
  if (options.jsonl && !WriteOutput(*options.jsonl, streams, [&](std::ostream& out) { WriteJsonl(out, records, options.mergeDuplicates); }))
    exitCode = 1;
  if (options.rejected) {
    if (!WriteOutput(*options.rejected, streams, [&](std::ostream& out) { WriteRejectedCsv(out, rejected); }))
      exitCode = 1;
    else if (const std::uint64_t rest = rejected.NotKept(); rest > 0)
      streams.err << "corvane-cli: " << *options.rejected << ": the first " << rejected.KeptCount()
                  << " frames not decoded are written, " << rest << " more are not\n";
  }
  if (options.tlm) {
    if (options.record > records.RecordCount()) {
      streams.err << "corvane-cli: cannot write " << *options.tlm << ": there is no record " << options.record
                  << " (the logs hold " << records.RecordCount() << ")\n";
      exitCode = 1;
    } else {
      const std::string report = TlmReport(RecordTexts(records.At(options.record), decimalSeparator));
      if (!WriteOutput(*options.tlm, streams, [&](std::ostream& out) { out << report; })) exitCode = 1;
    }
  }
  if (options.limitsReport) {
    const std::optional<LimitSet> limits = ReadCliLimits(options.limitsFile, streams.err);
    if (!limits || !WriteOutput(*options.limitsReport, streams, [&](std::ostream& out) {
          WriteLimitsReport(out, records, *limits, decimalSeparator);
        }))
      exitCode = 1;
  }
  return exitCode;
}

}  // namespace corvane
