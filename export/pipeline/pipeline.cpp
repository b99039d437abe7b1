#include "pipeline/pipeline.h"

#include <filesystem>
#include <stdexcept>

#include "duplicate_merger.h"
#include "followed_file_source.h"
#include "input_feed.h"
#include "observer_list.h"
#include "parallel_count.h"

namespace corvane {

// Every observer of the decode: those of the plan, the record outputs while
// they hear records as decoded, and the recorder.
class Pipeline::Fanout : public ObserverList {};

namespace {

bool RecordOutputsReplayed(const PipelinePlan& plan) { return plan.mergeDuplicates && plan.store; }

// The bytes of the files to decode, as far as they can be told now.
std::uint64_t FileBytes(const std::vector<std::string>& files) {
  std::uint64_t bytes = 0;
  for (const std::string& file : files) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (!error) bytes += size;
  }
  return bytes;
}

// The plan's observers, and its record outputs while they hear records as
// decoded: everything the fanout tells but the recorder a TNC's run adds.
ObserverList& AddHeard(const PipelinePlan& plan, ObserverList& fanout) {
  for (DecodeObserver* observer : plan.observers) fanout.Add(observer);
  if (!RecordOutputsReplayed(plan))
    for (DecodeObserver* output : plan.recordOutputs) fanout.Add(output);
  return fanout;
}

// No observer at all spares the decoder the texts only observers read; a
// single one is told directly, without the fanout's call for every record.
LogDecoder MakeDecoder(const PipelinePlan& plan, ObserverList& fanout) {
  const bool recorded = plan.source.kind == PipelineSource::Kind::Tnc && plan.source.recordingFolder;
  DecodeObserver* observer = recorded || fanout.Size() > 1 ? &fanout : fanout.Only();
  return plan.store ? LogDecoder(*plan.store, observer) : LogDecoder(observer);
}

}  // namespace

Pipeline::Pipeline(PipelinePlan plan)
    : plan_(std::move(plan)),
      stop_(plan_.stop ? *plan_.stop : ownStop_),
      fanout_(std::make_unique<Fanout>()),
      decoder_(MakeDecoder(plan_, AddHeard(plan_, *fanout_))) {
  if (!plan_.clock) plan_.clock = std::make_shared<SystemClock>();
  if (plan_.mergeDuplicates && !plan_.store && !plan_.recordOutputs.empty())
    throw std::invalid_argument("a merged decode hands its records on from a store");
  if (plan_.mergeDuplicates) {
    if (!plan_.store) loggedFrames_ = std::make_unique<LoggedFrames>();
    merger_ = plan_.store ? std::make_unique<DuplicateMerger>() : std::make_unique<DuplicateMerger>(*loggedFrames_);
    if (plan_.source.kind == PipelineSource::Kind::Files) merger_->ExpectLogBytes(FileBytes(plan_.source.files));
    decoder_.MergeDuplicates(merger_.get());
  }
}

Pipeline::~Pipeline() = default;

std::vector<FileSummary> Pipeline::Run() {
  std::vector<FileSummary> summaries;
  switch (plan_.source.kind) {
    case PipelineSource::Kind::Files: summaries = RunFiles(); break;
    case PipelineSource::Kind::FollowedLog: summaries.push_back(RunFollowed()); break;
    case PipelineSource::Kind::Tnc: summaries.push_back(RunTnc()); break;
  }
  if (RecordOutputsReplayed(plan_)) Replay();
  return summaries;
}

std::vector<FileSummary> Pipeline::RunFiles() {
  // With no observer at all the decoder is spared the texts only observers read.
  const bool countOnly = plan_.countOnly && fanout_->Empty() && !plan_.store && !merger_;
  // A merged decode reads on a thread of its own, unless outputs that hear
  // the records as decoded format them on a second thread already (CSV,
  // JSON lines): a reading thread would only compete.
  SourceReading reading;
  reading.readAhead = merger_ != nullptr && (RecordOutputsReplayed(plan_) || plan_.recordOutputs.empty());
  std::vector<FileSummary> summaries;
  for (const std::string& path : plan_.source.files) {
    if (stop_.load(std::memory_order_relaxed)) break;
    if (plan_.hooks.fileStarted) plan_.hooks.fileStarted(path);
    std::optional<FileSummary> counted = countOnly ? CountBigLogFile(path) : std::nullopt;
    summaries.push_back(counted ? std::move(*counted) : DecodeFile(decoder_, path, &stop_, reading));
    if (plan_.hooks.fileEnded && !plan_.hooks.fileEnded(summaries.back())) break;
  }
  return summaries;
}

FileSummary Pipeline::RunFollowed() {
  const std::string& path = plan_.source.followedLog;
  FollowedFileSource source(path, *plan_.clock);
  if (!source.IsOpen()) {
    InputFeed input(decoder_, path, InputForm::Kiss);
    return input.End(source.Error());
  }
  if (plan_.hooks.startedOver) source.OnStartOver(plan_.hooks.startedOver);
  return DecodeSource(decoder_, source, path, stop_, SourceReading{std::nullopt, false});
}

FileSummary Pipeline::RunTnc() {
  const PipelineSource& tnc = plan_.source;
  TcpSource source(tnc.host, tnc.port, *plan_.clock, plan_.hooks.connection);
  const auto receptionTime = [&source] { return source.LastArrival(); };
  if (tnc.recordingFolder) {
    recorder_ = std::make_unique<LiveRecorder>(*tnc.recordingFolder, receptionTime, plan_.hooks.recordingReport);
    if (plan_.hooks.recordingNotice) recorder_->TellNoticesTo(plan_.hooks.recordingNotice);
    fanout_->Add(recorder_.get());
  }
  decoder_.StampReceptionTimes(receptionTime);
  // A TNC's stream is KISS by definition.
  const FileSummary summary =
      DecodeSource(decoder_, source, tnc.name.empty() ? source.Peer() : tnc.name, stop_, SourceReading{InputForm::Kiss});
  recorder_.reset();  // its file is synced and closed before the run ends
  return summary;
}

std::string Pipeline::RecordingPath() const { return recorder_ ? recorder_->CurrentPath() : std::string(); }

void Pipeline::Replay() {
  if (plan_.recordOutputs.empty()) return;
  const std::int64_t count = plan_.store->RecordCount();
  for (std::int64_t n = 1; n <= count; ++n) {
    const TelemetryRecord record = plan_.store->At(n);
    for (DecodeObserver* output : plan_.recordOutputs) output->OnRecordAccepted(record, n);
  }
}

}  // namespace corvane
