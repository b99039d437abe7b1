// Lines of an export formatted on two threads while a decode runs, written
// in the order of the records. Formatting the values' text is most of an
// export's time; the decoder's thread queues batches of records for a
// second thread, formats one itself when the second one falls behind, and
// writes the formatted batches in order, so memory stays at a few batches
// whatever the log's size.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "log_decoder.h"

namespace corvane {

// Records copied out of the views a decoder hands its observers: their
// frames' bytes and runs, which the decoder reuses for the next record.
// Cleared for the next batch, it keeps its room: a batch of a long decode
// costs no allocation.
class RecordBatch {
 public:
  void Add(const TelemetryRecord& record, std::int64_t number);
  std::size_t Size() const { return entries_.size(); }
  void Clear();
  void ForEach(const std::function<void(const TelemetryRecord&, std::int64_t)>& visit) const;

 private:
  struct Entry {
    std::size_t offset, size, run;
    std::int64_t number;
  };
  struct Run {
    std::size_t utcOffset, utcSize, origin;
    PointingNumbers pointing;
  };
  bool SameAsLastRun(const RecordRun& run) const;
  bool SameAsLastOrigin(const RecordOrigin& origin) const;
  std::vector<std::uint8_t> bytes_;
  std::vector<Entry> entries_;
  std::string utcs_;  // the runs' time stamps, end to end
  std::vector<Run> runs_;
  // The files and stations of the batch, a pair for each change (rarely
  // more than one a batch). Kept with their room when cleared; the first
  // `origins_` are the batch's.
  std::deque<std::string> names_;
  std::deque<RecordOrigin> originSlots_;
  std::size_t origins_ = 0;
};

class ParallelLines : public DecodeObserver {
 public:
  // `appendLine` adds one record's line, its end included, to a text.
  using LineWriter = std::function<void(std::string& text, const TelemetryRecord& record, std::int64_t number)>;
  ParallelLines(std::ostream& out, LineWriter appendLine, std::size_t batchRecords = 256);
  ~ParallelLines() override;
  ParallelLines(const ParallelLines&) = delete;
  ParallelLines& operator=(const ParallelLines&) = delete;

  void OnRecordAccepted(const TelemetryRecord& record, std::int64_t number) override;
  // Writes the records still held; after the decode.
  void Finish();

 private:
  enum class Stage { Waiting, Formatting, Formatted };
  struct Batch {
    RecordBatch records;
    std::string text;
    Stage stage = Stage::Waiting;
  };
  void Format(Batch& batch) const;
  void HandOn();
  void FormatOneWaiting(std::unique_lock<std::mutex>& lock, bool newest);
  void WriteFormattedHead(std::unique_lock<std::mutex>& lock);
  void Work();

  std::ostream& out_;
  LineWriter appendLine_;
  std::size_t batchRecords_;
  std::unique_ptr<Batch> filling_;
  // Shared with the second thread.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<Batch>> queue_;  // handed on, in the records' order, not yet written
  std::vector<std::unique_ptr<Batch>> spare_;  // written, kept for their room
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace corvane
