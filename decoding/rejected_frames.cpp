#include "rejected_frames.h"

namespace corvane {

void RejectedFrameList::OnFrameRejected(const RejectedFrame& frame) {
  const std::lock_guard lock(mutex_);
  ++counts_[static_cast<std::size_t>(frame.reason)];
  if (kept_.size() >= keep_) {
    ++notKept_;
    return;
  }
  kept_.push_back(KeptRejectedFrame{std::string(frame.file), frame.hasOffset, frame.offset, frame.line, frame.reason,
                                    std::string(frame.detail), frame.length,
                                    std::vector<std::uint8_t>(frame.bytes.begin(), frame.bytes.end())});
}

std::size_t RejectedFrameList::KeptCount() const {
  const std::lock_guard lock(mutex_);
  return kept_.size();
}

KeptRejectedFrame RejectedFrameList::At(std::size_t index) const {
  const std::lock_guard lock(mutex_);
  return kept_.at(index);
}

RejectReason RejectedFrameList::ReasonAt(std::size_t index) const {
  const std::lock_guard lock(mutex_);
  return kept_.at(index).reason;
}

std::uint64_t RejectedFrameList::NotKept() const {
  const std::lock_guard lock(mutex_);
  return notKept_;
}

std::array<std::uint64_t, kRejectReasons> RejectedFrameList::CountsByReason() const {
  const std::lock_guard lock(mutex_);
  return counts_;
}

std::string NotKeptNote(std::uint64_t notKept) {
  if (notKept == 0) return {};
  return "\u2026 and " + std::to_string(notKept) + " more not kept";
}

}  // namespace corvane
