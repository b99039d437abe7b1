// Copies of short byte strings kept for good, laid end to end in large
// blocks: many small texts or frames without an allocation each. A copy
// longer than a block gets a block of its own. Kept copies never move.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace corvane {

template <std::size_t kBlockBytes>
class ByteBlocks {
 public:
  // A copy of `bytes`; null when they are none. `Byte` is char or
  // std::uint8_t, which may stand for any bytes.
  template <typename Byte>
  const Byte* Keep(std::span<const Byte> bytes) {
    static_assert(sizeof(Byte) == 1);
    const std::size_t size = bytes.size();
    if (size == 0) return nullptr;
    if (used_ + size > room_) {
      earlier_ += blocks_.empty() ? 0 : room_;
      room_ = std::max(kBlockBytes, size);
      blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(room_));
      used_ = 0;
    }
    std::byte* at = blocks_.back().get() + used_;
    std::memcpy(at, bytes.data(), size);
    used_ += size;
    return reinterpret_cast<const Byte*>(at);
  }

  void Clear() { *this = ByteBlocks(); }

  // The bytes of every block held.
  std::size_t MemoryBytes() const { return blocks_.empty() ? 0 : earlier_ + room_; }

 private:
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::size_t earlier_ = 0;       // the bytes of all blocks before the newest
  std::size_t used_ = kBlockBytes;  // of the newest block
  std::size_t room_ = kBlockBytes;  // the newest block's size
};

}  // namespace corvane
