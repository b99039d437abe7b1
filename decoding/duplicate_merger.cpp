#include "duplicate_merger.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "utc_time.h"

namespace corvane {

namespace {

// The finalizer of SplitMix64: every input bit reaches every output bit.
std::uint64_t Mix(std::uint64_t x) {
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  return x ^ (x >> 31);
}

std::uint64_t Load64(const std::uint8_t* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// xxHash64's round: the lanes below do not wait for each other.
std::uint64_t Round(std::uint64_t lane, std::uint64_t word) {
  return std::rotl(lane + word * 0xC2B2AE3D27D4EB4Fu, 31) * 0x9E3779B185EBCA87u;
}

// A hash of a frame's stored bytes, 32 of them a step in four lanes: a
// frame is hashed for every record, so std::hash's one word a step showed.
std::uint64_t HashBytes(FrameBytes bytes) {
  const std::uint8_t* p = bytes.data();
  const std::uint8_t* const end = p + bytes.size();
  std::uint64_t lanes[4] = {1, 2, 3, 4};
  for (; end - p >= 32; p += 32)
    for (int k = 0; k < 4; ++k) lanes[k] = Round(lanes[k], Load64(p + 8 * k));
  std::uint64_t hash = Mix(lanes[0]) ^ std::rotl(Mix(lanes[1]), 16) ^ std::rotl(Mix(lanes[2]), 32) ^
                       std::rotl(Mix(lanes[3]), 48);
  for (; end - p >= 8; p += 8) hash = Round(hash, Load64(p));
  for (; p != end; ++p) hash = Round(hash, *p);
  return Mix(hash ^ bytes.size());
}

}  // namespace

void DuplicateMerger::FreeTable::operator()(std::uint64_t* slots) const { std::free(slots); }

DuplicateMerger::DuplicateMerger() = default;
DuplicateMerger::~DuplicateMerger() = default;

std::int64_t DuplicateMerger::TimeOfText::Of(std::string_view utc) {
  if (utc != text) {
    text.assign(utc);
    ms = FindUtc(utc).value_or(kNoTime);
  }
  return ms;
}

std::uint64_t DuplicateMerger::Hash(const Whole& frame) {
  return Mix(HashBytes(frame.stored) ^ Mix(static_cast<std::uint64_t>(frame.length) ^ Mix(frame.beyondHash)));
}

bool DuplicateMerger::SameWhole(const Records& records, std::int64_t record, const Whole& frame) const {
  const FrameBytes stored = records.At(record).Frame();
  if (!std::equal(stored.begin(), stored.end(), frame.stored.begin(), frame.stored.end())) return false;
  const auto rest = rests_.find(record);
  if (rest == rests_.end()) return frame.StoresAll();
  return rest->second.length == frame.length && rest->second.beyondHash == frame.beyondHash;
}

// The frames of a decode lie one after the other in the deframer's buffer:
// a frame is known by its place only from the Find of it to the Remember
// that follows.
std::uint64_t DuplicateMerger::HashOf(const Whole& frame) {
  const bool known = found_.bytes == frame.stored.data() && found_.size == frame.stored.size() &&
                     found_.length == frame.length && found_.beyondHash == frame.beyondHash && found_.bytes != nullptr;
  if (!known) found_ = {frame.stored.data(), frame.stored.size(), frame.length, frame.beyondHash, Hash(frame)};
  return found_.hash;
}

std::int64_t DuplicateMerger::Find(const Records& records, const Whole& frame, std::string_view utc) {
  found_ = {};
  const std::uint64_t hash = HashOf(frame);
  if (used_ == 0) return 0;
  const auto tag = static_cast<std::uint32_t>(hash >> 32);
  const std::size_t mask = slotCount_ - 1;
  std::int64_t ms = kNoTime;
  bool timed = false;  // the frame's time is read at its first candidate
  for (std::size_t i = tag >> (32 - slotBits_); slots_[i] != 0; i = (i + 1) & mask) {
    if (slots_[i] >> 32 != tag) continue;
    const auto record = static_cast<std::int64_t>(slots_[i] & 0xFFFFFFFFu);
    if (!timed) ms = frameTime_.Of(utc), timed = true;
    const std::int64_t seenMs = recordTime_.Of(records.At(record).Utc());
    const bool near = ms == kNoTime || seenMs == kNoTime || (ms > seenMs ? ms - seenMs : seenMs - ms) <= kWindowMs;
    if (near && SameWhole(records, record, frame)) return record;
  }
  return 0;
}

void DuplicateMerger::Place(std::uint64_t slot) {
  const std::size_t mask = slotCount_ - 1;
  std::size_t i = static_cast<std::size_t>(slot >> 32) >> (32 - slotBits_);
  while (slots_[i] != 0) i = (i + 1) & mask;
  slots_[i] = slot;
}

// Doubles the table: its slots tell where they go, the store is not read.
void DuplicateMerger::Grow() {
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  const std::size_t count = slotCount_ == 0 ? 1024 : 2 * slotCount_;
  const std::size_t bytes = count * sizeof(std::uint64_t);
  const bool huge = bytes >= kHugePage;
  void* memory = huge ? std::aligned_alloc(kHugePage, bytes) : std::malloc(bytes);
  if (memory == nullptr) throw std::bad_alloc();
  if (huge) static_cast<void>(::madvise(memory, bytes, MADV_HUGEPAGE));
  std::memset(memory, 0, bytes);
  std::unique_ptr<std::uint64_t[], FreeTable> old(static_cast<std::uint64_t*>(memory));
  old.swap(slots_);
  const std::size_t oldCount = slotCount_;
  slotCount_ = count;
  slotBits_ = std::countr_zero(count);
  for (std::size_t i = 0; i < oldCount; ++i)
    if (old[i] != 0) Place(old[i]);
}

void DuplicateMerger::Remember(const Whole& frame, std::int64_t record) {
  if (record <= lastRecord_ || record > 0xFFFFFFFF)
    throw std::invalid_argument("duplicate index: record " + std::to_string(record) +
                                " is not the next one (records 1 to 4294967295, in order)");
  lastRecord_ = record;
  if (!frame.StoresAll()) rests_.emplace(record, Rest{frame.length, frame.beyondHash});
  // At most 85 % full: probes stay within a few cache lines, and the table
  // takes 8 to 19 bytes a record.
  if (20 * (used_ + 1) > 17 * slotCount_) Grow();
  // A decode remembers the frame it just looked for: its hash is known.
  const std::uint64_t hash = HashOf(frame);
  found_ = {};
  Place((hash >> 32) << 32 | static_cast<std::uint64_t>(record));
  ++used_;
}

std::int64_t DuplicateMerger::Find(const Records& records, const Frame& frame, std::string_view utc) {
  return Find(records, Whole{frame.bytes, frame.length, frame.beyondHash}, utc);
}

void DuplicateMerger::Remember(const Frame& frame, std::int64_t record) {
  Remember(Whole{frame.bytes, frame.length, frame.beyondHash}, record);
}

std::int64_t DuplicateMerger::Find(const Records& records, FrameBytes frame, std::string_view utc) {
  return Find(records, Whole{frame, static_cast<std::int64_t>(frame.size()), 0}, utc);
}

void DuplicateMerger::Remember(FrameBytes frame, std::int64_t record) {
  Remember(Whole{frame, static_cast<std::int64_t>(frame.size()), 0}, record);
}

}  // namespace corvane
