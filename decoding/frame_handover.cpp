/*
 * Carries a reading thread's calls to a LogDecoder over to a decoding thread. Each call is
 * recorded as an Event in the batch being filled, with its frame bytes and texts copied into that
 * batch, and the batch is queued once it holds enough. DecodeInto takes queued batches in order,
 * replays their events into the decoder and returns each batch for reuse, so the reader waits for
 * one to come back when none is free. Abandon, called after the decoder throws, makes the reading
 * side discard what it records. ReadingFailed makes DecodeInto throw once the queue is drained,
 * and EndAbandoned closes the input with what was decoded.
 */
#include "frame_handover.h"

#include <algorithm>
#include <stdexcept>

#include "duplicate_merger.h"

namespace corvane {

namespace {

// A batch is handed on once it holds this many bytes or events: small
// enough to stay in the processor's cache from one thread to the other,
// large enough that handing it on costs little against decoding it.
constexpr std::size_t kBatchBytes = std::size_t{64} << 10;
constexpr std::size_t kBatchEvents = 512;
// Batches in all: the reading thread fills one while the decoding thread
// decodes one and the others wait.
constexpr std::size_t kBatches = 4;
// How many frames ahead of the one being decoded the merger's index is asked for.
constexpr std::size_t kForesight = 16;

}  // namespace

enum class FrameHandover::Kind : std::uint8_t { Begin, Position, Frame, ExportedFrame, BadEntry };

// One call to the sink. Bytes and texts lie in the batch's bytes.
struct FrameHandover::Event {
  Kind kind;
  bool cutOff = false;
  // These are offsets, not pointers, because the byte vector can reallocate as later events are
  // kept; the views are built only in Replay.
  std::uint32_t at = 0, size = 0;  // the frame's stored bytes; the input's name; a bad entry's reason
  std::uint32_t wholeAt = 0, wholeSize = 0;
  std::uint32_t stationAt = 0, stationSize = 0;
  std::int64_t length = 0;
  std::uint64_t offset = 0;  // a frame's offset; Position: the bytes read
  std::uint64_t beyondHash = 0, wholeHash = 0;
  std::int64_t unixMs = 0;
  std::uint64_t line = 0;  // an export's line; Position: the input's size
};

struct FrameHandover::Batch {
  std::vector<std::uint8_t> bytes;
  std::vector<Event> events;
  std::optional<FileSummary> end;
  Batch() {
    // The slack past kBatchBytes takes up to 1024 bytes of the event that fills the batch without
    // a reallocation.
    bytes.reserve(kBatchBytes + 1024);
    events.reserve(kBatchEvents);
  }
  void Clear() {
    bytes.clear();
    events.clear();
    end.reset();
  }
};

FrameHandover::FrameHandover(bool hashFrames) : hashFrames_(hashFrames), filling_(std::make_unique<Batch>()) {
  for (std::size_t i = 1; i < kBatches; ++i) empty_.push_back(std::make_unique<Batch>());
}

FrameHandover::~FrameHandover() = default;

std::uint32_t FrameHandover::Keep(std::span<const std::uint8_t> bytes) {
  const auto at = static_cast<std::uint32_t>(filling_->bytes.size());
  filling_->bytes.insert(filling_->bytes.end(), bytes.begin(), bytes.end());
  return at;
}

FrameHandover::Event& FrameHandover::Add(Kind kind) { return filling_->events.emplace_back(Event{kind}); }

FrameHandover::Event& FrameHandover::AddFrame(Kind kind, const Frame& frame) {
  Event& event = Add(kind);
  event.at = Keep(frame.bytes);
  event.size = static_cast<std::uint32_t>(frame.bytes.size());
  if (!frame.whole.empty()) {
    event.wholeAt = Keep(frame.whole);
    event.wholeSize = static_cast<std::uint32_t>(frame.whole.size());
  }
  event.cutOff = frame.cutOff;
  event.length = frame.length;
  event.offset = frame.offset;
  event.beyondHash = frame.beyondHash;
  // The hash is worked out here, on the reading thread, when the frame has none yet (0), so Replay
  // can hand it to Foresee before the frame is decoded.
  event.wholeHash = frame.wholeHash != 0 || !hashFrames_ ? frame.wholeHash : DuplicateMerger::FrameHash(frame);
  return event;
}

void FrameHandover::BeginInput(std::string_view name) {
  // Makes a batch if none is being filled.
  if (!filling_) filling_ = std::make_unique<Batch>();
  const std::uint32_t at = Keep({reinterpret_cast<const std::uint8_t*>(name.data()), name.size()});
  Event& event = Add(Kind::Begin);
  event.at = at;
  event.size = static_cast<std::uint32_t>(name.size());
}

void FrameHandover::SetInputPosition(std::uint64_t bytesRead, std::uint64_t inputSize) {
  Event& event = Add(Kind::Position);
  event.offset = bytesRead;
  event.line = inputSize;
  PushIfFull();
}

void FrameHandover::OnFrame(const Frame& frame) {
  AddFrame(Kind::Frame, frame);
  PushIfFull();
}

void FrameHandover::OnExportedFrame(const Frame& frame, std::int64_t unixMs, std::string_view station,
                                    std::uint64_t line) {
  const std::uint32_t at = Keep({reinterpret_cast<const std::uint8_t*>(station.data()), station.size()});
  Event& event = AddFrame(Kind::ExportedFrame, frame);
  event.stationAt = at;
  event.stationSize = static_cast<std::uint32_t>(station.size());
  event.unixMs = unixMs;
  event.line = line;
  PushIfFull();
}

void FrameHandover::OnBadEntry(const RejectedEntry& entry) {
  const std::uint32_t at = Keep({reinterpret_cast<const std::uint8_t*>(entry.reason.data()), entry.reason.size()});
  Event& event = Add(Kind::BadEntry);
  event.at = at;
  event.size = static_cast<std::uint32_t>(entry.reason.size());
  event.line = entry.line;
  PushIfFull();
}

FileSummary FrameHandover::EndInput(FileSummary reading) {
  filling_->end = reading;
  // Does not wait: when no batch is free a new one is made, so ending an input never blocks on the
  // decoder.
  Push(false);
  return reading;
}

void FrameHandover::PushIfFull() {
  if (filling_->bytes.size() >= kBatchBytes || filling_->events.size() >= kBatchEvents) Push(true);
}

void FrameHandover::Push(bool waitForRoom) {
  std::unique_lock lock(mutex_);
  if (abandoned_) {  // no one decodes any more: only the end is kept
    // Keeps the end so EndAbandoned can still report the input's summary.
    if (filling_->end) abandonedEnd_ = std::move(filling_->end);
    filling_->Clear();
    return;
  }
  full_.push_back(std::move(filling_));
  changed_.notify_all();
  // Abandon also satisfies this wait, so a reader is not left waiting on a decoder that has
  // stopped.
  if (waitForRoom) changed_.wait(lock, [this] { return !empty_.empty() || abandoned_; });
  // Woken by Abandon with no batch free: a new batch keeps filling_ set.
  if (empty_.empty()) {
    filling_ = std::make_unique<Batch>();
    return;
  }
  filling_ = std::move(empty_.front());
  empty_.pop_front();
}

bool FrameHandover::Abandoned() const {
  const std::lock_guard lock(mutex_);
  return abandoned_;
}

void FrameHandover::ReadingFailed(std::string reason) {
  const std::lock_guard lock(mutex_);
  readingFailure_ = std::move(reason);
  changed_.notify_all();
}

void FrameHandover::Abandon() {
  const std::lock_guard lock(mutex_);
  abandoned_ = true;
  changed_.notify_all();
}

FileSummary FrameHandover::DecodeInto(LogDecoder& decoder) {
  std::optional<FileSummary> ended;
  while (!ended) {
    std::unique_ptr<Batch> batch;
    {
      std::unique_lock lock(mutex_);
      // Queued batches are replayed before a reading failure is thrown, so everything read up to
      // the failure is decoded.
      changed_.wait(lock, [this] { return !full_.empty() || readingFailure_; });
      if (full_.empty()) throw std::runtime_error(*readingFailure_);
      batch = std::move(full_.front());
      full_.pop_front();
    }
    try {
      Replay(*batch, decoder, ended);
    } catch (...) {
      // Marks the handover abandoned and wakes a reader waiting for room before the error goes on.
      Abandon();
      throw;
    }
    batch->Clear();
    const std::lock_guard lock(mutex_);
    // Cleared and returned for the reader to refill; the loop ends after the batch that carried
    // the end.
    empty_.push_back(std::move(batch));
    changed_.notify_all();
  }
  return std::move(*ended);
}

void FrameHandover::Replay(Batch& batch, LogDecoder& decoder, std::optional<FileSummary>& ended) {
  const std::uint8_t* const bytes = batch.bytes.data();
  // These views point into batch.bytes and are valid only until the batch is cleared after replay.
  const auto text = [bytes](std::uint32_t at, std::uint32_t size) {
    return std::string_view(reinterpret_cast<const char*>(bytes) + at, size);
  };
  const auto frame = [bytes](const Event& event) {
    return Frame{FrameBytes(bytes + event.at, event.size),
                 event.length,
                 event.cutOff,
                 event.offset,
                 event.wholeSize != 0 ? FrameBytes(bytes + event.wholeAt, event.wholeSize) : FrameBytes(),
                 event.beyondHash,
                 event.wholeHash};
  };
  const std::vector<Event>& events = batch.events;
  // Asks ahead for the first kForesight events' hashes. Each frame then asks for the one
  // kForesight further on, so a hash is foreseen that many events before it is needed, within this
  // batch.
  if (hashFrames_)
    for (std::size_t i = 0; i < std::min(kForesight, events.size()); ++i) decoder.Foresee(events[i].wholeHash);
  for (std::size_t i = 0; i < events.size(); ++i) {
    const Event& event = events[i];
    switch (event.kind) {
      case Kind::Begin: decoder.BeginInput(text(event.at, event.size)); break;
      case Kind::Position:
        decoder.SetInputPosition(event.offset, event.line);
        // Remembered for EndAbandoned: the bytes decoded so far.
        decodedBytes_ = event.offset;
        break;
      case Kind::Frame:
        if (hashFrames_ && i + kForesight < events.size()) decoder.Foresee(events[i + kForesight].wholeHash);
        decoder.OnFrame(frame(event));
        break;
      case Kind::ExportedFrame:
        decoder.OnExportedFrame(frame(event), event.unixMs, text(event.stationAt, event.stationSize), event.line);
        break;
      case Kind::BadEntry: decoder.OnBadEntry(RejectedEntry{event.line, std::string(text(event.at, event.size))}); break;
    }
  }
  // Only the batch pushed by EndInput has an end, and replaying it ends DecodeInto's loop.
  if (batch.end) ended = decoder.EndInput(std::move(*batch.end));
}

FileSummary FrameHandover::EndAbandoned(LogDecoder& decoder, std::string error) {
  for (std::unique_ptr<Batch>& batch : full_)  // the end may have been handed on before the decoder gave up
    if (batch->end) abandonedEnd_ = std::move(batch->end);
  // The summary comes from an end still in a queued batch, or from the one Push kept after
  // abandoning, and otherwise starts empty. Its bytes are set to what was decoded, not to what was
  // read.
  FileSummary reading = abandonedEnd_ ? std::move(*abandonedEnd_) : FileSummary{};
  reading.bytes = decodedBytes_;
  reading.error = std::move(error);
  return decoder.EndInput(std::move(reading));
}

}  // namespace corvane
