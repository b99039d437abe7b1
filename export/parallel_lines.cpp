#include "parallel_lines.h"

#include <cstring>

namespace corvane {

bool RecordBatch::SameAsLastRun(const RecordRun& run) const {
  if (runs_.empty()) return false;
  const RecordRun& last = runs_.back();
  return std::memcmp(&last.pointing, &run.pointing, sizeof run.pointing) == 0 && *last.utc == *run.utc &&
         *last.origin->file == *run.origin->file && *last.origin->station == *run.origin->station;
}

void RecordBatch::Add(const TelemetryRecord& record, std::int64_t number) {
  const RecordRun& run = record.Run();
  if (!SameAsLastRun(run)) {
    const std::string* utc = &texts_.emplace_back(*run.utc);
    const std::string* file = &texts_.emplace_back(*run.origin->file);
    const std::string* station = &texts_.emplace_back(*run.origin->station);
    runs_.push_back(RecordRun{utc, &origins_.emplace_back(RecordOrigin{file, station}), run.pointing});
  }
  const FrameBytes frame = record.Frame();
  entries_.push_back({bytes_.size(), frame.size(), runs_.size() - 1, number});
  bytes_.insert(bytes_.end(), frame.begin(), frame.end());
}

void RecordBatch::Clear() {
  bytes_.clear();
  entries_.clear();
  texts_.clear();
  origins_.clear();
  runs_.clear();
}

void RecordBatch::ForEach(const std::function<void(const TelemetryRecord&, std::int64_t)>& visit) const {
  for (const Entry& entry : entries_)
    visit(TelemetryRecord(FrameBytes(bytes_.data() + entry.offset, entry.size), runs_[entry.run]), entry.number);
}

ParallelLines::ParallelLines(std::ostream& out, LineWriter appendLine, std::size_t batchRecords)
    : out_(out), appendLine_(std::move(appendLine)), batchRecords_(std::max<std::size_t>(batchRecords, 1)),
      worker_([this] { Work(); }) {}

ParallelLines::~ParallelLines() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void ParallelLines::Format(const RecordBatch& batch, std::string& text) const {
  text.clear();
  batch.ForEach([&](const TelemetryRecord& record, std::int64_t number) { appendLine_(text, record, number); });
}

void ParallelLines::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || (workerHasBatch_ && !workerDone_); });
    if (stop_) return;
    lock.unlock();
    Format(workersBatch_, workersText_);
    lock.lock();
    workerDone_ = true;
    changed_.notify_all();
  }
}

// Waits for the second thread's batch, which comes before any the decoder's
// thread holds, and writes it.
void ParallelLines::WriteWorkersBatch() {
  std::unique_lock lock(mutex_);
  if (!workerHasBatch_) return;
  changed_.wait(lock, [this] { return workerDone_; });
  out_.write(workersText_.data(), static_cast<std::streamsize>(workersText_.size()));
  workersBatch_.Clear();
  workerHasBatch_ = workerDone_ = false;
}

// A full batch goes to the second thread when it is free (its finished
// lines, which come first, written); otherwise this thread formats it while
// the other finishes, and both are written. So the second thread takes as
// much of the formatting as the decoding leaves it time for.
void ParallelLines::HandOn() {
  {
    const std::lock_guard lock(mutex_);
    if (workerHasBatch_ && workerDone_) {
      out_.write(workersText_.data(), static_cast<std::streamsize>(workersText_.size()));
      workersBatch_.Clear();
      workerHasBatch_ = workerDone_ = false;
    }
    if (!workerHasBatch_) {
      std::swap(filling_, workersBatch_);
      workerHasBatch_ = true;
      changed_.notify_all();
      return;
    }
  }
  Format(filling_, ownText_);
  filling_.Clear();
  WriteWorkersBatch();
  out_.write(ownText_.data(), static_cast<std::streamsize>(ownText_.size()));
}

void ParallelLines::OnRecordAccepted(const TelemetryRecord& record, std::int64_t number) {
  filling_.Add(record, number);
  if (filling_.Size() >= batchRecords_) HandOn();
}

void ParallelLines::Finish() {
  Format(filling_, ownText_);
  filling_.Clear();
  WriteWorkersBatch();
  out_.write(ownText_.data(), static_cast<std::streamsize>(ownText_.size()));
  ownText_.clear();
}

}  // namespace corvane
