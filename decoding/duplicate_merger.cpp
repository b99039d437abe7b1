#include "duplicate_merger.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <climits>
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

// wyhash's multiply and fold: the 128-bit product of two words, its halves
// xor-ed.
std::uint64_t Mum(std::uint64_t a, std::uint64_t b) {
  __extension__ using Wide = unsigned __int128;
  const Wide product = static_cast<Wide>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

// A hash of a frame's stored bytes, 32 of them a step in two lanes that do
// not wait for each other; the last step takes the last 32 bytes, whatever
// steps took some of them before, so that no byte is hashed on its own. A
// frame is hashed for every record.
std::uint64_t HashBytes(FrameBytes bytes) {
  constexpr std::uint64_t kSeeds[4] = {0xA0761D6478BD642Fu, 0xE7037ED1A0B428DBu, 0x8EBC6AF09C88C6E3u,
                                       0x589965CC75374CC3u};
  constexpr std::size_t kStep = 32;
  std::uint8_t padded[kStep] = {};
  const std::uint8_t* p = bytes.data();
  if (bytes.size() < kStep) {
    if (!bytes.empty()) std::memcpy(padded, bytes.data(), bytes.size());
    p = padded;
  }
  const std::uint8_t* const last = p + std::max(bytes.size(), kStep) - kStep;
  std::uint64_t a = kSeeds[0], b = kSeeds[1];
  for (;; p += kStep) {
    if (p > last) p = last;
    a = Mum(Load64(p) ^ kSeeds[2], Load64(p + 8) ^ a);
    b = Mum(Load64(p + 16) ^ kSeeds[3], Load64(p + 24) ^ b);
    if (p == last) break;
  }
  return Mix(a ^ std::rotl(b, 32) ^ bytes.size());
}

constexpr std::size_t kLeastSlots = 1024;
constexpr std::size_t kMostSlots = 0xFFFFFFFFu;  // HomeOf multiplies by the count in 64 bits
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Slots for `capacity` records, 85 % full at most. A table of a megabyte or
// more fills whole huge pages, all of it slots: a slot is a random place in
// it, and ordinary pages would miss the address cache as well.
std::size_t SlotsFor(std::size_t capacity) {
  std::size_t count = std::clamp<std::size_t>((capacity * 20 + 16) / 17, kLeastSlots, kMostSlots);
  if (count * sizeof(std::uint32_t) >= kHugePage / 2)
    count = std::min((count * sizeof(std::uint32_t) + kHugePage - 1) / kHugePage * kHugePage / sizeof(std::uint32_t), kMostSlots);
  return count;
}

// Fresh pages read as zeros: an empty table is written nowhere. A table of
// whole huge pages starts at a huge page's border.
std::uint32_t* MapTable(std::size_t bytes) {
  const bool huge = bytes % kHugePage == 0;
  const std::size_t padding = huge ? kHugePage : 0;
  void* mapped = ::mmap(nullptr, bytes + padding, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  if (!huge) return static_cast<std::uint32_t*>(mapped);
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  if (aligned > start) ::munmap(mapped, aligned - start);
  if (start + padding > aligned) ::munmap(reinterpret_cast<void*>(aligned + bytes), start + padding - aligned);
  static_cast<void>(::madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE));
  return reinterpret_cast<std::uint32_t*>(aligned);
}

}  // namespace

void DuplicateMerger::Unmap::operator()(std::uint32_t* slots) const { ::munmap(slots, bytes); }

DuplicateMerger::DuplicateMerger() { MakeTable(0, 0); }
DuplicateMerger::DuplicateMerger(LoggedFrames& frames) : logged_(&frames) { MakeTable(0, 0); }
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

DuplicateMerger::Whole DuplicateMerger::StoredWhole(const TelemetryRecord& view, std::int64_t record) const {
  const FrameBytes stored = view.Frame();
  const auto rest = rests_.empty() ? rests_.end() : rests_.find(record);
  if (rest == rests_.end()) return Whole{stored, static_cast<std::int64_t>(stored.size()), 0};
  return Whole{stored, rest->second.length, rest->second.beyondHash};
}

// The records of a store: times read from their time stamps, frames as the
// store keeps them.
class DuplicateMerger::InStore {
 public:
  InStore(DuplicateMerger& merger, const Records& records) : merger_(merger), records_(records) {}
  std::int64_t TimeOf(std::int64_t record) { return merger_.recordTime_.Of(records_.At(record).Utc()); }
  bool Same(std::int64_t record, const Whole& frame) {
    const TelemetryRecord view = records_.At(record);
    return merger_.StoredWhole(view, record).Same(frame);
  }
  std::uint64_t HashOf(std::int64_t record) {
    const TelemetryRecord view = records_.At(record);
    return Hash(merger_.StoredWhole(view, record));
  }

 private:
  DuplicateMerger& merger_;
  const Records& records_;
};

// The records remembered without a store: times kept, frames read again.
class DuplicateMerger::InLogs {
 public:
  explicit InLogs(LoggedFrames& logged) : logged_(logged) {}
  std::int64_t TimeOf(std::int64_t record) { return logged_.TimeOf(record); }
  bool Same(std::int64_t record, const Whole& frame) {
    const Frame* seen = logged_.Read(record);
    return seen && Whole::Of(*seen).Same(frame);
  }
  // A frame its log no longer holds is placed by an empty one's hash: no
  // Same finds it.
  std::uint64_t HashOf(std::int64_t record) {
    const Frame* seen = logged_.Read(record);
    return Hash(seen ? Whole::Of(*seen) : Whole{});
  }

 private:
  LoggedFrames& logged_;
};

// The frames of a decode lie one after the other in the deframer's buffer:
// a frame is known by its place only from the Find of it to the Remember
// that follows.
std::uint64_t DuplicateMerger::HashOf(const Whole& frame) {
  const bool known = found_.bytes == frame.stored.data() && found_.size == frame.stored.size() &&
                     found_.length == frame.length && found_.beyondHash == frame.beyondHash && found_.bytes != nullptr;
  if (!known) found_ = {frame.stored.data(), frame.stored.size(), frame.length, frame.beyondHash, Hash(frame)};
  return found_.hash;
}

std::size_t DuplicateMerger::HomeOf(std::uint64_t hash) const { return static_cast<std::size_t>(((hash >> 32) * slotCount_) >> 32); }

std::uint32_t DuplicateMerger::SlotOf(std::uint64_t hash, std::int64_t record) const {
  const std::uint64_t tag = (hash & 0xFFFFFFFFu) >> recordBits_ << recordBits_;
  return static_cast<std::uint32_t>(tag | static_cast<std::uint64_t>(record - firstRecord_ + 1));
}

std::int64_t DuplicateMerger::RecordIn(std::uint32_t slot) const {
  return static_cast<std::int64_t>(slot & ((std::uint64_t{1} << recordBits_) - 1)) + firstRecord_ - 1;
}

bool DuplicateMerger::Fits(std::int64_t record) const {
  return used_ < capacity_ && static_cast<std::uint64_t>(record - firstRecord_ + 1) < std::uint64_t{1} << recordBits_;
}

std::uint64_t DuplicateMerger::FrameHash(const Frame& frame) {
  return Hash(Whole::Of(frame));
}

void DuplicateMerger::Fetch(const Frame& frame) {
  fetched_ = true;
  if (frame.wholeHash != 0) {  // hashed ahead, and its slot asked for then (Prefetch)
    found_ = {frame.bytes.data(), frame.bytes.size(), frame.length, frame.beyondHash, frame.wholeHash};
    return;
  }
  found_ = {};
  const std::uint64_t hash = HashOf(Whole::Of(frame));
  __builtin_prefetch(&slots_[HomeOf(hash)]);
}

std::int64_t DuplicateMerger::Find(const Records& records, const Frame& frame, std::string_view utc) {
  if (logged_) throw std::logic_error("duplicate index: its records are logged, not stored");
  InStore remembered(*this, records);
  return FindIn(remembered, frame, utc);
}

std::int64_t DuplicateMerger::Find(const Frame& frame, std::string_view utc) {
  if (!logged_) throw std::logic_error("duplicate index: its records are stored, not logged");
  InLogs remembered(*logged_);
  return FindIn(remembered, frame, utc);
}

template <class Remembered>
std::int64_t DuplicateMerger::FindIn(Remembered& remembered, const Frame& frame, std::string_view utc) {
  if (!fetched_) found_ = {};
  fetched_ = false;
  const Whole whole = Whole::Of(frame);
  const std::uint64_t hash = HashOf(whole);
  if (!waiting_.empty()) Grow(remembered);
  if (used_ == 0) return 0;
  std::int64_t ms = kNoTime;
  bool timed = false;  // the frame's time is read at its first candidate
  for (std::size_t i = HomeOf(hash); slots_[i] != 0; i = i + 1 == slotCount_ ? 0 : i + 1) {
    if ((((slots_[i] ^ hash) & 0xFFFFFFFFu) >> recordBits_) != 0) continue;  // another tag
    const std::int64_t record = RecordIn(slots_[i]);
    if (!timed) ms = frameTime_.Of(utc), timed = true;
    const std::int64_t seenMs = remembered.TimeOf(record);
    const bool near = ms == kNoTime || seenMs == kNoTime || (ms > seenMs ? ms - seenMs : seenMs - ms) <= kWindowMs;
    if (near && remembered.Same(record, whole)) return record;
  }
  return 0;
}

void DuplicateMerger::Place(std::uint64_t hash, std::int64_t record) {
  std::size_t i = HomeOf(hash);
  while (slots_[i] != 0) i = i + 1 == slotCount_ ? 0 : i + 1;
  slots_[i] = SlotOf(hash, record);
  ++used_;
  if (!placed_.empty() && placed_.back().second + 1 == record)
    placed_.back().second = record;
  else
    placed_.emplace_back(record, record);
}

void DuplicateMerger::MakeTable(std::size_t capacity, std::int64_t lastRecord) {
  const std::size_t count = SlotsFor(capacity);
  const std::size_t bytes = count * sizeof(std::uint32_t);
  slots_ = std::unique_ptr<std::uint32_t[], Unmap>(MapTable(bytes), Unmap{bytes});
  slotCount_ = count;
  capacity_ = count * 17 / 20;
  // Room for the numbers of the records to come as well as those before.
  const auto highest = static_cast<std::uint64_t>(lastRecord > 0 ? lastRecord - firstRecord_ + 1 : 0) + capacity_;
  recordBits_ = std::min(32, static_cast<int>(std::bit_width(highest)));
  used_ = 0;
  placed_.clear();
}

void DuplicateMerger::ExpectLogBytes(std::uint64_t bytes) {
  const std::uint64_t records = bytes / kLeastLogBytesPerRecord;
  if (used_ == 0 && waiting_.empty() && records > capacity_) MakeTable(static_cast<std::size_t>(records), 0);
  if (logged_) logged_->ExpectRecords(static_cast<std::size_t>(records));
}

// The frames of the placed records are hashed again, in the order they lie
// in the store or the logs.
template <class Remembered>
void DuplicateMerger::Grow(Remembered& remembered) {
  const std::vector<std::pair<std::int64_t, std::int64_t>> placed = std::move(placed_);
  MakeTable(std::max(2 * capacity_, used_ + waiting_.size()), lastRecord_);
  for (const auto& [first, last] : placed)
    for (std::int64_t record = first; record <= last; ++record) Place(remembered.HashOf(record), record);
  for (const Waiting& waiting : waiting_) Place(waiting.hash, waiting.record);
  waiting_.clear();
}

void DuplicateMerger::Remember(const Frame& frame, std::int64_t record) {
  if (logged_) throw std::logic_error("duplicate index: its records are logged, not stored");
  RememberHash(frame, record);
  const Whole whole = Whole::Of(frame);
  if (!whole.StoresAll()) rests_.emplace(record, Rest{whole.length, whole.beyondHash});
}

void DuplicateMerger::Remember(const Frame& frame, std::int64_t record, std::string_view utc, bool fromKiss) {
  if (!logged_) throw std::logic_error("duplicate index: its records are stored, not logged");
  RememberHash(frame, record);
  logged_->Keep(frame, record, frameTime_.Of(utc), fromKiss);
}

void DuplicateMerger::BeginInput(std::string_view name) {
  if (logged_) logged_->BeginInput(name);
}

void DuplicateMerger::RememberHash(const Frame& frame, std::int64_t record) {
  if (record <= lastRecord_ || record > 0xFFFFFFFF)
    throw std::invalid_argument("duplicate index: record " + std::to_string(record) +
                                " is not the next one (records 1 to 4294967295, in order)");
  if (firstRecord_ == 0) firstRecord_ = record;
  lastRecord_ = record;
  // A decode remembers the frame it just looked for: its hash is known.
  const std::uint64_t hash = HashOf(Whole::Of(frame));
  found_ = {};
  fetched_ = false;
  if (waiting_.empty() && Fits(record))
    Place(hash, record);
  else
    waiting_.push_back({hash, record});
}

}  // namespace corvane
