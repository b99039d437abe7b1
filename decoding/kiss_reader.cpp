/*
 * Deframes a KISS stream fed in pieces of any size, keeping its state between pieces. scan_ runs
 * through plain content and stores it up to kFrameCapacity; Feed handles each FEND and FESC a byte
 * at a time. Past the capacity, the bytes are copied into whole_ up to kWholeFrameLimit and folded
 * into a running hash. Finish hands on a frame cut off by the end, and Discard starts the hunt for
 * a FEND again.
 */
#include "kiss_reader.h"

#include <algorithm>
#include <cstring>

namespace corvane {

// Unlike Discard, this also zeroes the drop counts and the stream offset, so frame offsets count
// from 0 again.
void KissReader::Reset() {
  Discard();
  drops_ = {};
  fed_ = 0;
}

// Only the current frame is dropped; drops_ and fed_ go on, and the bytes up to the next FEND are
// counted as bytes before the first FEND.
void KissReader::Discard() {
  content_ = 0;
  whole_.clear();
  beyondHash_ = 0;
  state_ = State::HuntingFirstFend;
}

void KissReader::KeepBeyondCapacity(const std::uint8_t* bytes, std::uint64_t first, std::uint64_t count) {
  // The first bytes past capacity seed whole_ with the kFrameCapacity stored positions, and skip
  // leaves out the given bytes that the seed already covers. Example: 5 bytes starting 2 positions
  // below capacity skip 2 and append 3, or fewer when whole_ nears kWholeFrameLimit.
  if (whole_.empty()) whole_.assign(buffer_.begin(), buffer_.begin() + kFrameCapacity);
  const std::uint64_t skip = first < kFrameCapacity ? kFrameCapacity - first : 0;
  const std::uint64_t room = kWholeFrameLimit - std::min<std::uint64_t>(kWholeFrameLimit, whole_.size());
  const std::uint64_t kept = std::min(count - skip, room);
  whole_.insert(whole_.end(), bytes + skip, bytes + skip + kept);
}

void KissReader::StoreBeyondCapacity(std::uint8_t byte) {
  KeepBeyondCapacity(&byte, content_, 1);
  beyondHash_ = HashBeyondCapacity(beyondHash_, &byte, &byte + 1);
}

void KissReader::EmitComplete(FrameHandler& handler) {
  // Because of this, content_ counts the closing FEND and is the frame's whole length.
  Store(kFend);  // the closing FEND is the frame's last position
  const std::size_t stored = std::min<std::uint64_t>(content_, kFrameCapacity);
  handler.OnFrame(
      Frame{FrameBytes(buffer_.data(), stored), static_cast<std::int64_t>(content_), false, frameOffset_, Whole(),
            beyondHash_});
  whole_.clear();
}

bool KissReader::UseScanPath(KissScanPath path) {
  const KissScanFunction scan = KissScanFunctionOf(path);
  if (scan == nullptr) return false;
  scan_ = scan;
  scanPath_ = path;
  return true;
}

void KissReader::Feed(std::span<const std::uint8_t> input, FrameHandler& handler) {
  const std::uint8_t* p = input.data();
  const std::uint8_t* const end = p + input.size();
  while (p != end) {
    if (state_ == State::InFrame) {
      const std::uint64_t before = content_;
      const std::uint8_t* const from = p;
      p = scan_(p, end, buffer_.data(), content_);  // stores the frame content it passes, up to kFrameCapacity
      if (content_ > kFrameCapacity) [[unlikely]] {  // the bytes it passed past the capacity
        KeepBeyondCapacity(from, before, content_ - before);
        // Only bytes past both the capacity and the scan's start are new to the hash. Example:
        // with before two below capacity and content_ three past it, the last 3 bytes passed are
        // hashed.
        const std::uint64_t beyond = content_ - std::max<std::uint64_t>(before, kFrameCapacity);
        beyondHash_ = HashBeyondCapacity(beyondHash_, p - beyond, p);
      }
      if (p == end) break;
    } else if (state_ == State::HuntingFirstFend) {
      const auto* fend = static_cast<const std::uint8_t*>(std::memchr(p, kFend, static_cast<std::size_t>(end - p)));
      const std::uint8_t* const stop = fend ? fend : end;
      drops_.bytesBeforeFirstFend += static_cast<std::uint64_t>(stop - p);
      p = stop;
      if (p == end) break;
    }
    const std::uint8_t byte = *p++;
    if (byte == kFend) {
      // A FESC directly before a FEND escapes nothing and counts as broken.
      if (state_ == State::AfterFesc) ++drops_.brokenEscapes;
      // Back-to-back FENDs, and the FEND that ends the hunt, hand on no frame.
      if (state_ != State::HuntingFirstFend && content_ > 0) EmitComplete(handler);
      state_ = State::InFrame;  // the escape state starts fresh at every FEND
      content_ = 0;
      whole_.clear();
      beyondHash_ = 0;
      frameOffset_ = fed_ + static_cast<std::uint64_t>(p - 1 - input.data());
    } else if (state_ == State::AfterFesc) {
      state_ = State::InFrame;
      if (byte != kTfend && byte != kTfesc) ++drops_.brokenEscapes;
      Store(byte == kTfend ? kFend : byte == kTfesc ? kFesc : byte);  // a broken escape keeps its byte
    } else {  // FESC in a frame
      state_ = State::AfterFesc;
    }
  }
  fed_ += input.size();
}

void KissReader::Finish(FrameHandler& handler) {
  if (state_ != State::HuntingFirstFend && content_ > 0) {
    const std::size_t stored = std::min<std::uint64_t>(content_, kFrameCapacity);
    // The length counts one position more than the content, for the closing FEND, as
    // KissCountReader does for a cut frame; a FESC pending at the end adds no position.
    handler.OnFrame(Frame{FrameBytes(buffer_.data(), stored), static_cast<std::int64_t>(content_ + 1), true,
                          frameOffset_, Whole(), beyondHash_});
  }
  Discard();
}

}  // namespace corvane
