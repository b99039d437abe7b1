/*
 * Collects the frames the decoder rejects: every report is counted by reason, the first `keep_`
 * are stored and later ones only counted. OnFrameRejected is the one writer, and each reader takes
 * the same mutex. Kept entries hold pointers into files_, details_ and bytes_, and At rebuilds a
 * full KeptRejectedFrame from them when asked.
 */
#include "rejected_frames.h"

namespace corvane {

void RejectedFrameList::OnFrameRejected(const RejectedFrame& frame) {
  const std::lock_guard lock(mutex_);
  // Counted before the full check, so CountsByReason includes frames that were not kept.
  ++counts_[static_cast<std::size_t>(frame.reason)];
  if (kept_.size() >= keep_) {
    ++notKept_;
    return;
  }
  // An empty detail is stored as null, and At turns it back into an empty string.
  kept_.push_back(Kept{Keep(files_, frame.file), frame.detail.empty() ? nullptr : Keep(details_, frame.detail),
                       bytes_.Keep(frame.bytes), static_cast<std::uint32_t>(frame.bytes.size()), frame.reason,
                       frame.hasOffset, frame.offset, frame.line, frame.length});
}

const std::string* RejectedFrameList::Keep(std::deque<std::string>& texts, std::string_view text) {
  // Only the newest text is compared, so files alternating A, B, A keep three copies. A deque
  // keeps its elements in place as it grows, so earlier pointers stay valid.
  if (texts.empty() || texts.back() != text) texts.emplace_back(text);
  return &texts.back();
}

std::size_t RejectedFrameList::KeptCount() const {
  const std::lock_guard lock(mutex_);
  return kept_.size();
}

KeptRejectedFrame RejectedFrameList::At(std::size_t index) const {
  const std::lock_guard lock(mutex_);
  // at() throws std::out_of_range for an index at or past KeptCount().
  const Kept& kept = kept_.at(index);
  return KeptRejectedFrame{*kept.file,
                           kept.hasOffset,
                           kept.offset,
                           kept.line,
                           kept.reason,
                           kept.detail ? *kept.detail : std::string(),
                           kept.length,
                           std::vector<std::uint8_t>(kept.bytes, kept.bytes + kept.size)};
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
