#include "kiss_reader.h"

#include <algorithm>

namespace corvane {

void KissReader::Reset() {
  content_ = 0;
  inFrame_ = false;
  escape_ = false;
}

void KissReader::EmitComplete(FrameHandler& handler) {
  Store(kFend);  // the closing FEND is the frame's last position
  const std::size_t stored = std::min<std::uint64_t>(content_, kFrameCapacity);
  handler.OnFrame(Frame{FrameBytes(buffer_.data(), stored), static_cast<std::int64_t>(content_), false});
}

void KissReader::Feed(std::span<const std::uint8_t> input, FrameHandler& handler) {
  const std::uint8_t* p = input.data();
  const std::uint8_t* const end = p + input.size();
  while (p != end) {
    const std::uint8_t byte = *p++;
    if (byte == kFend) {
      if (inFrame_ && content_ > 0) EmitComplete(handler);
      inFrame_ = true;
      content_ = 0;
      escape_ = false;
      continue;
    }
    if (!inFrame_) continue;  // before the first FEND
    if (escape_) {
      escape_ = false;
      Store(byte == kTfend ? kFend : byte == kTfesc ? kFesc : byte);
    } else if (byte == kFesc) {
      escape_ = true;
    } else {
      Store(byte);
    }
  }
}

void KissReader::Finish(FrameHandler& handler) {
  if (inFrame_ && content_ > 0) {
    const std::size_t stored = std::min<std::uint64_t>(content_, kFrameCapacity);
    handler.OnFrame(Frame{FrameBytes(buffer_.data(), stored), static_cast<std::int64_t>(content_ + 1), true});
  }
  Reset();
}

}  // namespace corvane
