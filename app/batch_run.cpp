/*
 * Runs a batch decode of log files for the command line and reports on it on standard error and
 * standard output. RunBatch builds the requested outputs and hands them to a pipeline, either as
 * record outputs or as observers, together with an optional progress line. Hooks then react to
 * each file's start and end, printing rejected entries, file errors and the input verdict. When no
 * output is requested, the per-file summaries that the pipeline returns are printed as a table
 * with totals. Outputs are finished last, and any failure along the way turns the exit code into
 * 1.
 */
#include "batch_run.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "decode_order.h"
#include "input_verdict.h"
#include "limits_cli.h"
#include "pipeline/pipeline.h"

namespace corvane {

namespace {

// Shows how far the decode of a file has come, for a terminal watching stderr.
class ProgressLine : public DecodeObserver {
 public:
  explicit ProgressLine(std::ostream& err) : err_(err) {}
  // Start must come before a file's first progress callback. Setting percent_ to -1 makes that
  // file's first report print, even at 0%.
  void Start(const std::string& path) {
    path_ = path;
    percent_ = -1;
  }
  // Clears the line, so that what follows about the file starts a line.
  void End() {
    // The \r returns to the line's start and ESC[K erases to its end. Nothing is written when no
    // percentage was shown, so a file that never reported leaves stderr untouched.
    if (shown_) err_ << "\r\033[K" << std::flush;
    shown_ = false;
  }
  void OnBetweenFrames(std::uint64_t bytesRead, std::uint64_t fileSize) override {
    // An empty file has no percentage, and dividing by its size would divide by zero.
    if (fileSize == 0) return;
    // The integer percentage is truncated: 512 bytes read of 2048 gives 25.
    const int percent = static_cast<int>(bytesRead * 100 / fileSize);
    // A repeated percentage is dropped, so the terminal sees at most one rewrite per percent.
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

// Columns of the summary that only some runs have: the rejected entries of
// frame exports and the merged duplicates.
struct ExtraColumns {
  // PrintSummaryTable sets this when any file is not in the KISS form; merged follows the
  // duplicate-merge option.
  bool entries = false;
  bool merged = false;
  std::string Header() const {
    // The header widths match Row's: "  bad entries" is 13 characters, like " %12llu", and "
    // merged" is 11, like " %10llu".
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

// False after telling that standard output could not take it.
bool PrintSummaryTable(const CliStreams& streams, const std::vector<FileSummary>& files, bool merged) {
  std::ostream& out = streams.out;
  FileSummary total;
  // The name column is as wide as the longest path but never narrower than 5, the length of
  // "total". This keeps width - name.size() from wrapping for the total row and for the
  // four-letter "file" header.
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
    // A failed file still shows its counts, with its error in parentheses after the row.
    out << name << std::string(width - name.size(), ' ') << numbers << extra.Row(s)
        << (s.ok() ? "" : "  (" + s.error + ")") << '\n';
  };
  out << "file" << std::string(width - 4, ' ') << "          bytes     frames  pointing    records  cut-off  rejected"
      << extra.Header() << '\n';
  // Totals are summed while the rows print, including the rejected-entry and merged counts even
  // when those columns are hidden.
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
  // Write errors are judged once, at the flush after the whole table. The reason comes from
  // outFailure when the caller supplied one.
  if (out.flush()) return true;
  const std::string reason = streams.outFailure ? streams.outFailure() : std::string();
  streams.err << "corvane-cli: cannot write to standard output" << (reason.empty() ? "" : ": " + reason) << '\n';
  return false;
}

// The lines and objects of an export that were not in the form.
void ReportRejectedEntries(std::ostream& err, const FileSummary& summary) {
  for (const RejectedEntry& entry : summary.rejectedDetails)
    err << "corvane-cli: " << summary.path << ':' << entry.line << ": " << entry.reason << '\n';
  // A summary can carry fewer details than its count. With 12 rejected entries and 10 details, ten
  // lines print and then "2 more rejected entries".
  if (summary.rejectedEntries > summary.rejectedDetails.size())
    err << "corvane-cli: " << summary.path << ": " << summary.rejectedEntries - summary.rejectedDetails.size()
        << " more rejected entries\n";
}

}  // namespace

OutputContext CliOutputContext(CliStreams streams, char decimalSeparator) {
  // The readLimits lambda holds a reference to the error stream that the streams refer to, so that
  // stream must outlive the context.
  OutputContext context{streams.out, streams.err, "corvane-cli", decimalSeparator, false, nullptr, {}, {}};
  context.standardOutputFailure = streams.outFailure;
  context.readLimits = [&err = streams.err](const std::optional<std::string>& file) { return ReadCliLimits(file, err); };
  return context;
}

std::vector<std::unique_ptr<Output>> MakeOutputs(const Options& options, const OutputContext& context) {
  std::vector<std::unique_ptr<Output>> outputs;
  // Outputs keep the order of options.outputs, which RunBatch relies on when it pairs them with
  // their rows by index.
  for (const RequestedOutput& output : options.outputs) outputs.push_back(output.row->make(output.request, context));
  return outputs;
}

bool FinishOutputs(std::vector<std::unique_ptr<Output>>& outputs) {
  bool ok = true;
  // Finish is called before the && so that every output is finished and tells its own failure,
  // even after an earlier one failed.
  for (const std::unique_ptr<Output>& output : outputs) ok = output->Finish() && ok;
  return ok;
}

int RunBatch(const Options& options, CliStreams streams, char decimalSeparator) {
  // Merged records reach the outputs from a store once every log is
  // decoded; for the summary alone, the merge reads the frames it compares
  // with again from the logs.
  std::optional<Records> records;
  // The store exists only when merging and some output will read it. Merging alone only prints the
  // summary table, so no records are held.
  if (options.mergeDuplicates && !options.outputs.empty()) records.emplace();
  OutputContext context = CliOutputContext(streams, decimalSeparator);
  if (records) context.mergedStore = &*records;
  std::vector<std::unique_ptr<Output>> outputs = MakeOutputs(options, context);

  PipelinePlan plan;
  plan.source.files = DecodeOrder(options.logs);
  ProgressLine progress(streams.err);
  if (streams.showProgress) plan.observers.push_back(&progress);
  // Index i pairs each output with its row: records-only outputs go to recordOutputs, and the rest
  // watch the decode as observers.
  for (std::size_t i = 0; i < outputs.size(); ++i)
    (options.outputs[i].row->recordsOnly ? plan.recordOutputs : plan.observers).push_back(outputs[i].get());
  if (records) plan.store = &*records;
  plan.mergeDuplicates = options.mergeDuplicates;
  plan.countOnly = true;
  int exitCode = 0;
  // The hooks capture progress and exitCode by reference; both stay alive until Run returns.
  plan.hooks.fileStarted = [&progress](const std::string& path) { progress.Start(path); };
  plan.hooks.fileEnded = [&](const FileSummary& summary) {
    progress.End();
    ReportRejectedEntries(streams.err, summary);
    // A failed file sets exit code 1, but the hook still returns true, as it does after a
    // nothing-decodable verdict.
    if (!summary.ok()) {
      streams.err << "corvane-cli: " << summary.path << ": " << summary.error << '\n';
      exitCode = 1;
    }
    const InputVerdict verdict = JudgeInput(summary);
    if (!verdict.text.empty()) streams.err << "corvane-cli: " << summary.path << ": " << verdict.text << '\n';
    if (verdict.nothingDecodable) exitCode = 1;
    return true;
  };
  Pipeline pipeline(std::move(plan));
  const std::vector<FileSummary> summaries = pipeline.Run();
  // The table is printed only when no output was requested. A failed write to standard output also
  // gives exit code 1.
  if (outputs.empty() && !PrintSummaryTable(streams, summaries, options.mergeDuplicates)) exitCode = 1;
  // Outputs are finished whether or not any file failed.
  if (!FinishOutputs(outputs)) exitCode = 1;
  return exitCode;
}

}  // namespace corvane
