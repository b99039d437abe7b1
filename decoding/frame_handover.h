// Frames handed from a reading thread to the decoding thread. The reading
// thread reads an input and deframes it, pushing to the hand-over as to a
// decoder (it is an InputSink); the hand-over copies what it is pushed into
// batches, and the decoding thread hands the batches to its decoder in the
// same order. The decoder sees the same calls as if it had been pushed to
// directly, so a decode gives the same records, counts and observer calls.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "file_summary.h"
#include "log_decoder.h"

namespace corvane {

class FrameHandover : public InputSink {
 public:
  // `hashFrames`: the decoder merges duplicates, so the frames that may
  // become records are hashed on the reading thread (Frame::wholeHash).
  explicit FrameHandover(bool hashFrames);
  ~FrameHandover() override;
  FrameHandover(const FrameHandover&) = delete;
  FrameHandover& operator=(const FrameHandover&) = delete;

  // The reading thread's side.
  void BeginInput(std::string_view name) override;
  void SetInputPosition(std::uint64_t bytesRead, std::uint64_t inputSize) override;
  void OnFrame(const Frame& frame) override;
  void OnExportedFrame(const Frame& frame, std::int64_t unixMs, std::string_view station, std::uint64_t line) override;
  void OnBadEntry(const RejectedEntry& entry) override;
  // Hands the batch on with the end of the input. Returns `reading` as given.
  FileSummary EndInput(FileSummary reading) override;
  // Whether the decoding thread gave up: the reading thread should stop.
  bool Abandoned() const;
  // The reading thread failed outside the input's reading (`reason`): no end
  // of the input comes. DecodeInto throws once it has decoded what came.
  void ReadingFailed(std::string reason);

  // The decoding thread's side: hands what the reading thread pushes to
  // `decoder` until the input's end; the decoder's summary of the input.
  // When the decoder throws, the hand-over is abandoned and the exception
  // passed on.
  FileSummary DecodeInto(LogDecoder& decoder);
  // After DecodeInto threw and the reading thread has ended: the input's
  // summary from the decoder, with `error`.
  FileSummary EndAbandoned(LogDecoder& decoder, std::string error);

 private:
  enum class Kind : std::uint8_t;
  struct Event;
  struct Batch;
  void Abandon();
  // Copies `bytes` into the batch being filled; where they lie in it.
  std::uint32_t Keep(std::span<const std::uint8_t> bytes);
  Event& Add(Kind kind);
  Event& AddFrame(Kind kind, const Frame& frame);
  void PushIfFull();
  // Hands the batch being filled on; with `waitForRoom`, waits for an empty
  // one to fill next (the decoding thread is then at most a few batches behind).
  void Push(bool waitForRoom);
  void Replay(Batch& batch, LogDecoder& decoder, std::optional<FileSummary>& ended);

  const bool hashFrames_;
  std::unique_ptr<Batch> filling_;  // the reading thread's
  std::uint64_t decodedBytes_ = 0;  // the decoding thread's: the position its decoder reached
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<Batch>> full_, empty_;
  bool abandoned_ = false;
  std::optional<std::string> readingFailure_;
  std::optional<FileSummary> abandonedEnd_;  // the reading thread's end, once abandoned
};

}  // namespace corvane
