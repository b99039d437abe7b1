#include "batch_run.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include "csv_export.h"
#include "decode_order.h"
#include "duplicate_merger.h"
#include "jsonl_export.h"
#include "limits_cli.h"
#include "limits_report.h"
#include "log_decoder.h"
#include "observer_list.h"
#include "output_file.h"
#include "parallel_count.h"
#include "parallel_lines.h"
#include "rejected_csv.h"
#include "tlm_report.h"

namespace corvane {

namespace {

// Shows how far the decode of a file has come, for a terminal watching stderr.
class ProgressLine : public DecodeObserver {
 public:
  explicit ProgressLine(std::ostream& err) : err_(err) {}
  void Start(const std::string& path) {
    path_ = path;
    percent_ = -1;
  }
  // Clears the line, so that what follows about the file starts a line.
  void End() {
    if (shown_) err_ << "\r\033[K" << std::flush;
    shown_ = false;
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
  std::string path_;
  int percent_ = -1;
  bool shown_ = false;
};

// Keeps the report of the one record --tlm asks for, as it passes.
class ReportedRecord : public DecodeObserver {
 public:
  ReportedRecord(std::int64_t number, char decimalSeparator) : number_(number), decimalSeparator_(decimalSeparator) {}
  void OnRecordAccepted(const TelemetryRecord& record, std::int64_t number) override {
    if (number == number_) report_ = TlmReport(RecordTexts(record, decimalSeparator_));
  }
  const std::string& Report() const { return report_; }

 private:
  std::int64_t number_;
  char decimalSeparator_;
  std::string report_;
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

void ReportWriteFailure(CliStreams streams, const std::string& path, const WriteResult& result) {
  if (path == "-") streams.err << "corvane-cli: cannot write to standard output\n";
  else streams.err << "corvane-cli: cannot write " << path << ": " << result.error << '\n';
}

// Writes one output, to standard output for "-". False after a reported failure.
bool WriteOutput(const std::string& path, CliStreams streams, const std::function<void(std::ostream&)>& write) {
  if (path == "-") {
    write(streams.out);
    streams.out.flush();
    if (streams.out) return true;
    ReportWriteFailure(streams, path, {});
    return false;
  }
  const WriteResult result = WriteFileAtomically(path, write);
  if (!result.ok) ReportWriteFailure(streams, path, result);
  return result.ok;
}

// An output written while the logs are decoded: standard output for "-",
// else an OutputFile. A failure to open it is reported when it is finished,
// after the logs' own messages.
class StreamedOutput {
 public:
  StreamedOutput(const std::string& path, std::ostream& standardOutput) : path_(path), stream_(&standardOutput) {
    if (path == "-") return;
    file_.emplace(path);
    stream_ = &file_->Stream();
  }
  std::ostream& Stream() { return *stream_; }
  // False after a reported failure.
  bool Finish(CliStreams streams) {
    stream_->flush();
    const WriteResult result = file_ ? file_->Commit() : WriteResult{static_cast<bool>(*stream_), {}};
    if (!result.ok) ReportWriteFailure(streams, path_, result);
    return result.ok;
  }

 private:
  std::string path_;
  std::optional<OutputFile> file_;
  std::ostream* stream_;
};

// Decodes every log in order with one decoder; the summaries of the files.
// `countOnly`: nothing but the counts is wanted, so a big log is counted on
// two cores.
int DecodeLogs(const Options& options, LogDecoder& decoder, ProgressLine& progress, CliStreams streams,
               std::vector<FileSummary>& summaries, bool countOnly = false) {
  int exitCode = 0;
  for (const std::string& path : DecodeOrder(options.logs)) {
    progress.Start(path);
    std::optional<FileSummary> counted = countOnly ? CountBigLogFile(path) : std::nullopt;
    summaries.push_back(counted ? std::move(*counted) : decoder.DecodeLogFile(path));
    progress.End();
    ReportRejectedEntries(streams.err, summaries.back());
    if (!summaries.back().ok()) {
      streams.err << "corvane-cli: " << path << ": " << summaries.back().error << '\n';
      exitCode = 1;
    }
  }
  return exitCode;
}

bool WriteTlm(const Options& options, CliStreams streams, std::int64_t recordCount, const std::string& report) {
  if (options.record > recordCount) {
    streams.err << "corvane-cli: cannot write " << *options.tlm << ": there is no record " << options.record
                << " (the logs hold " << recordCount << ")\n";
    return false;
  }
  return WriteOutput(*options.tlm, streams, [&](std::ostream& out) { out << report; });
}

// The frames not decoded, gathered while decoding.
bool WriteRejected(const Options& options, CliStreams streams, const RejectedFrameList& rejected) {
  if (!WriteOutput(*options.rejected, streams, [&](std::ostream& out) { WriteRejectedCsv(out, rejected); }))
    return false;
  if (const std::uint64_t rest = rejected.NotKept(); rest > 0)
    streams.err << "corvane-cli: " << *options.rejected << ": the first " << rejected.KeptCount()
                << " frames not decoded are written, " << rest << " more are not\n";
  return true;
}

// Merging needs the records decoded before: they are kept, and the exports
// written from the store once every log is decoded.
int DecodeIntoStore(const Options& options, CliStreams streams, char decimalSeparator) {
  Records records;
  DuplicateMerger merger;
  ProgressLine progress(streams.err);
  ObserverList observers;
  if (streams.showProgress) observers.Add(&progress);
  RejectedFrameList rejected;
  if (options.rejected) observers.Add(&rejected);
  LogDecoder decoder(records, observers.Empty() ? nullptr : &observers);
  decoder.MergeDuplicates(&merger);
  std::vector<FileSummary> summaries;
  int exitCode = DecodeLogs(options, decoder, progress, streams, summaries);

  const bool anyOutput = options.csv || options.jsonl || options.tlm || options.rejected || options.limitsReport;
  if (!anyOutput) PrintSummaryTable(streams.out, summaries, true);
  if (options.csv && !WriteOutput(*options.csv, streams, [&](std::ostream& out) { WriteCsv(out, records, decimalSeparator); }))
    exitCode = 1;
  if (options.jsonl && !WriteOutput(*options.jsonl, streams, [&](std::ostream& out) { WriteJsonl(out, records, true); }))
    exitCode = 1;
  if (options.tlm) {
    const std::int64_t count = records.RecordCount();
    const std::string report =
        options.record <= count ? TlmReport(RecordTexts(records.At(options.record), decimalSeparator)) : std::string();
    if (!WriteTlm(options, streams, count, report)) exitCode = 1;
  }
  if (options.rejected && !WriteRejected(options, streams, rejected)) exitCode = 1;
  if (options.limitsReport) {
    const std::optional<LimitSet> limits = ReadCliLimits(options.limitsFile, streams.err);
    if (!limits || !WriteOutput(*options.limitsReport, streams, [&](std::ostream& out) {
          WriteLimitsReport(out, records, *limits, decimalSeparator);
        }))
      exitCode = 1;
  }
  return exitCode;
}

// Without merging nothing needs the records once they are written: the
// exports are written while decoding and the summary only counts.
int DecodeStreaming(const Options& options, CliStreams streams, char decimalSeparator) {
  ObserverList observers;
  ProgressLine progress(streams.err);
  if (streams.showProgress) observers.Add(&progress);
  std::optional<StreamedOutput> csvOutput, jsonlOutput;
  std::optional<ParallelLines> csv, jsonl;
  if (options.csv) {
    csvOutput.emplace(*options.csv, streams.out);
    csvOutput->Stream() << CsvHeaderLine() << "\r\n";
    observers.Add(&csv.emplace(csvOutput->Stream(), [decimalSeparator](std::string& text, const TelemetryRecord& record, std::int64_t) {
      AppendCsvDataLine(text, record, decimalSeparator);
      text += "\r\n";
    }));
  }
  if (options.jsonl) {
    jsonlOutput.emplace(*options.jsonl, streams.out);
    observers.Add(&jsonl.emplace(jsonlOutput->Stream(), [](std::string& text, const TelemetryRecord& record, std::int64_t number) {
      text += JsonlLine(record, number);
      text += '\n';
    }));
  }
  std::optional<ReportedRecord> reported;
  if (options.tlm) observers.Add(&reported.emplace(options.record, decimalSeparator));
  RejectedFrameList rejected;
  if (options.rejected) observers.Add(&rejected);
  // The limits are read first: without them there is no report to write,
  // and the run fails once the other outputs are written.
  std::optional<LimitSet> limits;
  if (options.limitsReport) limits = ReadCliLimits(options.limitsFile, streams.err);
  std::optional<StreamedOutput> limitsOutput;
  std::optional<ParallelLines> limitsLines;
  if (limits) {
    limitsOutput.emplace(*options.limitsReport, streams.out);
    limitsOutput->Stream() << LimitsReportHeader();
    observers.Add(&limitsLines.emplace(limitsOutput->Stream(), [&limits, decimalSeparator](std::string& text, const TelemetryRecord& record, std::int64_t number) {
      AppendLimitsReportLines(text, record, number, *limits, decimalSeparator);
    }));
  }
  // No observer at all spares the decoder the texts only observers read.
  LogDecoder decoder(observers.Empty() ? nullptr : &observers);
  std::vector<FileSummary> summaries;
  int exitCode = DecodeLogs(options, decoder, progress, streams, summaries, observers.Empty());

  if (!options.csv && !options.jsonl && !options.tlm && !options.rejected && !options.limitsReport)
    PrintSummaryTable(streams.out, summaries, false);
  if (csv) csv->Finish();
  if (jsonl) jsonl->Finish();
  if (limitsLines) limitsLines->Finish();
  if (csvOutput && !csvOutput->Finish(streams)) exitCode = 1;
  if (jsonlOutput && !jsonlOutput->Finish(streams)) exitCode = 1;
  if (reported && !WriteTlm(options, streams, decoder.UnstoredRecords(), reported->Report())) exitCode = 1;
  if (options.rejected && !WriteRejected(options, streams, rejected)) exitCode = 1;
  if (options.limitsReport && (!limitsOutput || !limitsOutput->Finish(streams))) exitCode = 1;
  return exitCode;
}

}  // namespace

int RunBatch(const Options& options, CliStreams streams, char decimalSeparator) {
  return options.mergeDuplicates ? DecodeIntoStore(options, streams, decimalSeparator)
                                 : DecodeStreaming(options, streams, decimalSeparator);
}

}  // namespace corvane
