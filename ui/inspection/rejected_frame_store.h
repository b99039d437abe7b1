// The frames of an Open (or a live session) that became no record, kept for
// "Frames Not Decoded": the same frames, reasons and counts as
// RejectedFrameList, stored without an allocation per frame. The bytes of
// all kept frames lie one after another in large blocks, file names and
// details are kept once each, and a frame is put together when the dialog
// asks for it.
//
// The decode adds on its own thread while the window reads: every call locks.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "rejected_frames.h"

namespace corvane::ui {

class RejectedFrameStore : public DecodeObserver {
 public:
  static constexpr std::size_t kKeptFrames = RejectedFrameList::kKeptFrames;

  explicit RejectedFrameStore(std::size_t keep = kKeptFrames) : keep_(keep) {}

  DecodeEvents Wants() const override { return {DecodeEvent::FrameRejected}; }
  void OnFrameRejected(const RejectedFrame& frame) override;

  std::size_t KeptCount() const;
  // The kept frame `index` (from 0, in the order reported).
  KeptRejectedFrame At(std::size_t index) const;
  RejectReason ReasonAt(std::size_t index) const;
  // Frames reported after the store was full.
  std::uint64_t NotKept() const;
  // Every frame reported, kept or not, by reason.
  std::array<std::uint64_t, kRejectReasons> CountsByReason() const;

 private:
  struct Kept {
    const std::string* file;
    const std::string* detail;
    const std::uint8_t* bytes;
    std::uint32_t size;
    RejectReason reason;
    bool hasOffset;
    std::uint64_t offset;
    std::uint64_t line;
    std::int64_t length;
  };
  // A text equal to `text` kept for good; the latest one is looked at first.
  const std::string* Keep(std::deque<std::string>& texts, std::string_view text);
  const std::uint8_t* KeepBytes(FrameBytes bytes);

  mutable std::mutex mutex_;
  std::size_t keep_;
  std::vector<Kept> kept_;
  std::deque<std::string> files_;
  std::deque<std::string> details_;
  std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
  std::size_t blockUsed_ = 0;
  std::uint64_t notKept_ = 0;
  std::array<std::uint64_t, kRejectReasons> counts_{};
};

}  // namespace corvane::ui
