// The frames that became no record, with their reasons, as the decoder
// reports them: for --rejected, and for the window's "Frames Not Decoded".
// A log of noise can reject millions of frames, so the list keeps the first
// ones in full and only counts the rest. Kept frames cost no allocation
// each: their bytes lie one after another in large blocks, file names and
// details are kept once per change, and a frame is put together when asked.
//
// The decode adds on its own thread while a window reads: every call locks.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "byte_blocks.h"
#include "log_decoder.h"

namespace corvane {

// One rejected frame as the list keeps it.
struct KeptRejectedFrame {
  std::string file;
  bool hasOffset = false;
  std::uint64_t offset = 0;
  std::uint64_t line = 0;
  RejectReason reason = RejectReason::NotFromSpacecraft;
  std::string detail;
  std::int64_t length = 0;
  std::vector<std::uint8_t> bytes;
};

inline constexpr int kRejectReasons = 5;
static_assert(static_cast<int>(RejectReason::BadEntry) + 1 == kRejectReasons);

class RejectedFrameList : public DecodeObserver {
 public:
  static constexpr std::size_t kKeptFrames = 100'000;

  explicit RejectedFrameList(std::size_t keep = kKeptFrames) : keep_(keep) {}

  DecodeEvents Wants() const override { return {DecodeEvent::FrameRejected}; }
  void OnFrameRejected(const RejectedFrame& frame) override;

  std::size_t KeptCount() const;
  // The kept frame `index` (from 0, in the order reported).
  KeptRejectedFrame At(std::size_t index) const;
  RejectReason ReasonAt(std::size_t index) const;  // without copying the frame
  // Frames reported after the list was full.
  std::uint64_t NotKept() const;
  // Every frame reported, kept or not, by reason.
  std::array<std::uint64_t, kRejectReasons> CountsByReason() const;

 private:
  struct Kept {
    const std::string* file;
    const std::string* detail;  // null when the frame has none
    const std::uint8_t* bytes;
    std::uint32_t size;
    RejectReason reason;
    bool hasOffset;
    std::uint64_t offset;
    std::uint64_t line;
    std::int64_t length;
  };
  // A text equal to `text` kept for good; frames of one file or reason come
  // in runs, so only the latest text is compared.
  static const std::string* Keep(std::deque<std::string>& texts, std::string_view text);

  mutable std::mutex mutex_;
  std::size_t keep_;
  std::vector<Kept> kept_;
  std::deque<std::string> files_;
  std::deque<std::string> details_;
  ByteBlocks<std::size_t{1} << 20> bytes_;
  std::uint64_t notKept_ = 0;
  std::array<std::uint64_t, kRejectReasons> counts_{};
};

// "… and 12 more not kept", or nothing when every frame was kept.
std::string NotKeptNote(std::uint64_t notKept);

}  // namespace corvane
