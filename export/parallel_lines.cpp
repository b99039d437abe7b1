#include "parallel_lines.h"

#include <cstring>

namespace corvane {

bool RecordBatch::SameAsLastOrigin(const RecordOrigin& origin) const {
  if (origins_ == 0) return false;
  const RecordOrigin& last = originSlots_[origins_ - 1];
  return *last.file == *origin.file && *last.station == *origin.station;
}

bool RecordBatch::SameAsLastRun(const RecordRun& run) const {
  if (runs_.empty()) return false;
  const Run& last = runs_.back();
  return std::memcmp(&last.pointing, &run.pointing, sizeof run.pointing) == 0 &&
         std::string_view(utcs_).substr(last.utcOffset, last.utcSize) == run.utc && SameAsLastOrigin(*run.origin);
}

void RecordBatch::Add(const TelemetryRecord& record, std::int64_t number) {
  const RecordRun& run = record.Run();
  if (!SameAsLastRun(run)) {
    if (!SameAsLastOrigin(*run.origin)) {
      if (origins_ == originSlots_.size()) {
        names_.resize(names_.size() + 2);
        originSlots_.push_back(RecordOrigin{&names_[names_.size() - 2], &names_.back()});
      }
      names_[2 * origins_] = *run.origin->file;  // assigned: a slot's strings keep their room
      names_[2 * origins_ + 1] = *run.origin->station;
      ++origins_;
    }
    runs_.push_back(Run{utcs_.size(), run.utc.size(), origins_ - 1, run.pointing});
    utcs_ += run.utc;
  }
  const FrameBytes frame = record.Frame();
  entries_.push_back({bytes_.size(), frame.size(), runs_.size() - 1, number});
  bytes_.insert(bytes_.end(), frame.begin(), frame.end());
}

void RecordBatch::Clear() {
  bytes_.clear();
  entries_.clear();
  utcs_.clear();
  runs_.clear();
  origins_ = 0;
}

void RecordBatch::ForEach(const std::function<void(const TelemetryRecord&, std::int64_t)>& visit) const {
  for (const Entry& entry : entries_) {
    const Run& run = runs_[entry.run];
    const RecordRun view{std::string_view(utcs_).substr(run.utcOffset, run.utcSize), &originSlots_[run.origin],
                         run.pointing};
    visit(TelemetryRecord(FrameBytes(bytes_.data() + entry.offset, entry.size), view), entry.number);
  }
}

namespace {
// Beyond this many batches queued, the decoder's thread waits for the
// oldest: a bound on memory when the output is slower than the formatting.
constexpr std::size_t kMostQueued = 6;
}  // namespace

ParallelLines::ParallelLines(std::ostream& out, LineWriter appendLine, std::size_t batchRecords)
    : out_(out), appendLine_(std::move(appendLine)), batchRecords_(std::max<std::size_t>(batchRecords, 1)),
      filling_(std::make_unique<Batch>()), worker_([this] { Work(); }) {}

ParallelLines::~ParallelLines() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void ParallelLines::Format(Batch& batch) const {
  batch.text.clear();
  batch.records.ForEach([&](const TelemetryRecord& record, std::int64_t number) { appendLine_(batch.text, record, number); });
}

// The second thread formats the oldest waiting batch, one after the other.
void ParallelLines::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    Batch* next = nullptr;
    changed_.wait(lock, [&] {
      if (stop_) return true;  // batches still waiting are not wanted any more
      for (const auto& batch : queue_)
        if (batch->stage == Stage::Waiting) return (next = batch.get()) != nullptr;
      return false;
    });
    if (stop_) return;
    next->stage = Stage::Formatting;
    lock.unlock();
    Format(*next);
    lock.lock();
    next->stage = Stage::Formatted;
    changed_.notify_all();
  }
}

// Formats a waiting batch on this thread: the newest, which the second
// thread would reach last, or the oldest, which is written first.
void ParallelLines::FormatOneWaiting(std::unique_lock<std::mutex>& lock, bool newest) {
  Batch* mine = nullptr;
  for (auto at = queue_.begin(); at != queue_.end(); ++at) {
    if ((*at)->stage != Stage::Waiting) continue;
    mine = at->get();
    if (!newest) break;
  }
  if (!mine) return;
  mine->stage = Stage::Formatting;
  lock.unlock();
  Format(*mine);
  lock.lock();
  mine->stage = Stage::Formatted;
}

// Writes the formatted batches at the head of the queue, without the lock:
// the second thread goes on meanwhile.
void ParallelLines::WriteFormattedHead(std::unique_lock<std::mutex>& lock) {
  while (!queue_.empty() && queue_.front()->stage == Stage::Formatted) {
    std::unique_ptr<Batch> batch = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    out_.write(batch->text.data(), static_cast<std::streamsize>(batch->text.size()));
    batch->records.Clear();
    batch->stage = Stage::Waiting;
    lock.lock();
    spare_.push_back(std::move(batch));
  }
}

// A full batch is queued. When the second thread has more than the one it
// formats waiting, this thread formats the newest itself, so the second
// thread is never idle and takes as much of the formatting as the decoding
// leaves this thread time for.
void ParallelLines::HandOn() {
  std::unique_lock lock(mutex_);
  queue_.push_back(std::move(filling_));
  changed_.notify_all();
  std::size_t waiting = 0;
  for (const auto& batch : queue_) waiting += batch->stage == Stage::Waiting ? 1 : 0;
  if (waiting >= 2) FormatOneWaiting(lock, true);
  WriteFormattedHead(lock);
  while (queue_.size() >= kMostQueued) {
    changed_.wait(lock, [this] { return queue_.front()->stage == Stage::Formatted; });
    WriteFormattedHead(lock);
  }
  if (spare_.empty()) {
    filling_ = std::make_unique<Batch>();
  } else {
    filling_ = std::move(spare_.back());
    spare_.pop_back();
  }
}

void ParallelLines::OnRecordAccepted(const TelemetryRecord& record, std::int64_t number) {
  filling_->records.Add(record, number);
  if (filling_->records.Size() >= batchRecords_) HandOn();
}

// Both threads format what is left; this one writes it all in order.
void ParallelLines::Finish() {
  std::unique_lock lock(mutex_);
  if (filling_->records.Size() > 0) {
    queue_.push_back(std::move(filling_));
    filling_ = std::make_unique<Batch>();
    changed_.notify_all();
  }
  for (;;) {
    FormatOneWaiting(lock, false);
    WriteFormattedHead(lock);
    if (queue_.empty()) return;
    changed_.wait(lock, [this] { return queue_.front()->stage == Stage::Formatted; });
  }
}

}  // namespace corvane
