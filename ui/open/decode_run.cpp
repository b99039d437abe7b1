#include "open/decode_run.h"

#include <QFile>

#include "chart/series_collector.h"
#include "common/local_path.h"
#include "input_verdict.h"
#include "pipeline/pipeline.h"
#include "summary_note.h"

namespace corvane::ui {

namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(100);

QString FromBytes(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Runs on the decoding thread; keeps what the window will want to see.
class DecodeRun::Observer : public DecodeObserver {
 public:
  Observer(DecodeRun& run, int chartChannel, bool chartBars) : run_(run), chart_(chartChannel, chartBars) {}

  void BeginFile(const QString& path) { progress_.file = path; }
  // Progress steps rather than every frame: reading the clock after every
  // frame would cost more than the frame. The time stamp and address pair
  // come with a step and are taken only when one is shown, ten a second.
  // Each record for the chart: its frame is at hand, and reading the value
  // there costs less than reading it out of the store later.
  DecodeEvents Wants() const override {
    return {DecodeEvent::Progress, DecodeEvent::RecordAccepted, DecodeEvent::FrameRejected};
  }
  void OnRecordAccepted(const TelemetryRecord& record, std::int64_t number) override { chart_.Hear(record, number); }
  void OnProgress(const ProgressStep& step) override {
    if (step.inputEnded || ++steps_ % kStepsPerClock == 0) Publish(step);
  }
  void OnFrameRejected(const RejectedFrame& frame) override {
    if (run_.rejected_) run_.rejected_->OnFrameRejected(frame);
  }
  SeriesCollector& Chart() { return chart_; }

 private:
  void Publish(const ProgressStep& step) {
    if (!run_.job_.Due(step.inputEnded)) return;
    progress_.percent =
        step.inputSize > 0 ? static_cast<int>(std::min<std::uint64_t>(100, step.bytesRead * 100 / step.inputSize)) : -1;
    progress_.recordCount = run_.records_->RecordCount();
    if (const std::string_view pair = step.AddressPair(); !pair.empty()) progress_.addressPair = FromBytes(pair);
    // The last time stamp told stays shown until another one.
    if (const QString utc = FromBytes(step.utc); !utc.isEmpty() && utc != progress_.timeStamp) {
      progress_.timeStamp = utc;
      ++progress_.timeStampSerial;
    }
    run_.job_.Publish([this] { run_.mailbox_ = progress_; });
  }

  // Whether progress is due (a read of the clock) is asked every fourth
  // step, 256 frames, far less than the publishing interval: asked at
  // each of the 70,000 steps of a gigabyte it took a few milliseconds.
  static constexpr std::uint64_t kStepsPerClock = 4;

  DecodeRun& run_;
  std::uint64_t steps_ = 0;
  SeriesCollector chart_;
  DecodeProgress progress_;
};

DecodeRun::DecodeRun(std::shared_ptr<Records> records, QStringList paths, int chartChannel, bool chartBars,
                     QObject* parent)
    : QObject(parent),
      records_(std::move(records)),
      paths_(std::move(paths)),
      chartBars_(chartBars),
      observer_(std::make_unique<Observer>(*this, chartChannel, chartBars)) {
  // Each step repaints the status line and the time stamp, which cost the
  // window more than a step every 40 ms is worth: ten a second still move
  // the percentage smoothly.
  job_.SetPublishInterval(kProgressInterval);
  connect(&job_, &BackgroundJob::ProgressAvailable, this, &DecodeRun::ProgressAvailable);
}

DecodeRun::~DecodeRun() { Stop(); }

void DecodeRun::Start() {
  job_.Start([this] { Run(); });
}

void DecodeRun::Stop() { job_.Stop(); }

void DecodeRun::Run() {
  PipelinePlan plan;
  for (const QString& path : paths_) plan.source.files.push_back(LocalPath(path));
  plan.observers.push_back(observer_.get());
  plan.store = records_.get();
  plan.mergeDuplicates = merge_;
  plan.stop = &job_.StopRequest();
  plan.hooks.fileStarted = [this](const std::string& file) {
    const QString path = FromLocalPath(file);
    emit FileStarted(path);
    observer_->BeginFile(path);
  };
  plan.hooks.fileEnded = [this](const FileSummary& summary) { return FileDone(summary); };
  for (const std::shared_ptr<Output>& output : outputs_) plan.recordOutputs.push_back(output.get());
  Pipeline(std::move(plan)).Run();
  for (const std::shared_ptr<Output>& output : outputs_) output->Finish();  // failures are told by the output
  if (!job_.StopRequested()) emit Finished();
}

bool DecodeRun::FileDone(const FileSummary& summary) {
  if (summary.stopped || job_.StopRequested()) return false;
  const QString path = FromLocalPath(summary.path);
  const std::int64_t count = records_->RecordCount();
  std::shared_ptr<const ChartSeries> chart;
  try {
    observer_->Chart().CatchUp(*records_, count);
    chart = observer_->Chart().SeriesUpTo(*records_, count, chartBars_.load());
  } catch (const std::bad_alloc&) {
    // No memory for the prepared chart: the window draws it itself.
  }
  if (job_.StopRequested()) return false;
  emit FileCounted(path, summary.records, summary.rejectedFrames);
  emit FileEnded(path, count, QString::fromStdString(summary.error), std::move(chart));
  if (const std::string note = FileNote(summary); !note.empty()) emit FileNoted(path, QString::fromStdString(note));
  if (const InputVerdict verdict = JudgeInput(summary); !verdict.text.empty())
    emit FileJudged(path, QString::fromStdString(verdict.text), verdict.nothingDecodable);
  return true;
}

DecodeProgress DecodeRun::TakeProgress() {
  return job_.TakeProgress([this] { return mailbox_; });
}

}  // namespace corvane::ui
