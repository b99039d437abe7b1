#include "records.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <stdexcept>

#include "frame_differences.h"

namespace corvane {

std::string HexDumpText(FrameBytes frame) {
  std::string text;
  text.resize(3 * (frame.size() + 1));
  char* out = text.data();
  *out++ = 'C';
  *out++ = '0';
  *out++ = ' ';
  for (const std::uint8_t byte : frame) {
    *out++ = kUpperHexDigits[byte >> 4];
    *out++ = kUpperHexDigits[byte & 0x0F];
    *out++ = ' ';
  }
  return text;
}

namespace {
// Digits of a number below 100000, without leading zeros.
char* PutWhole(char* out, unsigned number) { return std::to_chars(out, out + 5, number).ptr; }

char* PutText(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// "a.b.c.d:port" from the four address bytes at firstByte and the port.
char* PutAddress(char* out, FrameBytes frame, int firstByte, int portPosition) {
  for (int p = firstByte; p < firstByte + 4; ++p) {
    if (p > firstByte) *out++ = '.';
    out = PutWhole(out, FrameByte(frame, p));
  }
  *out++ = ':';
  return PutWhole(out, static_cast<unsigned>(ReadBeUInt16(frame, portPosition)));
}

// One-based positions: the source and destination addresses, then their
// ports, one after the other, the last ending the bytes a summary is made of.
constexpr int kSourceAddress = 30, kDestinationAddress = 34, kSourcePort = 38, kDestinationPort = 40;
constexpr std::size_t kAddressBytes = kDestinationPort + 2 - kSourceAddress;

char* PutSummaryOf(char* out, FrameBytes frame) {
  out = PutText(out, "QT7ORB-1>QA2G-X>AX.25 UI - IP: UDP, Source: ");
  out = PutAddress(out, frame, kSourceAddress, kSourcePort);
  out = PutText(out, ", Dest: ");
  return PutAddress(out, frame, kDestinationAddress, kDestinationPort);
}

}  // namespace

// The frames of a run come from the same two addresses and ports: each
// thread keeps its last summary and copies it while they stay the same.
char* PutLinkSummary(char* out, FrameBytes frame) {
  if (frame.size() < kSourceAddress - 1 + kAddressBytes) return PutSummaryOf(out, frame);
  const std::uint8_t* addresses = frame.data() + (kSourceAddress - 1);
  struct LastSummary {
    std::array<std::uint8_t, kAddressBytes> bytes{};
    std::array<char, kLinkSummaryRoom> text{};
    std::size_t length = 0;
  };
  thread_local LastSummary last;
  if (last.length > 0 && std::memcmp(last.bytes.data(), addresses, kAddressBytes) == 0) {
    std::memcpy(out, last.text.data(), last.text.size());
    return out + last.length;
  }
  char* end = PutSummaryOf(out, frame);
  std::memcpy(last.bytes.data(), addresses, kAddressBytes);
  last.length = static_cast<std::size_t>(end - out);
  std::memcpy(last.text.data(), out, last.length);
  return end;
}

std::string LinkSummaryText(FrameBytes frame) {
  char text[kLinkSummaryRoom];
  return std::string(text, PutLinkSummary(text, frame));
}

double TelemetryRecord::Value(int channel) const {
  if (channel < 0 || channel >= kChannelSlots) return 0;
  if (given_) return given_[channel];
  return DecodeChannel(frame_, ChannelTable[static_cast<std::size_t>(channel)], run_->pointing);
}

std::array<double, kChannelSlots> TelemetryRecord::Values() const {
  std::array<double, kChannelSlots> values;
  if (given_) {
    std::copy(given_, given_ + kChannelSlots, values.begin());
  } else {
    const PointingNumbers& p = run_->pointing;
    DecodeChannels(frame_, p.azimuth, p.elevation, p.illumination, values);
  }
  return values;
}

std::string TelemetryRecord::LinkSummary() const { return LinkSummaryText(Frame()); }
std::string TelemetryRecord::HexDump() const { return HexDumpText(Frame()); }

namespace {
// Values given with a frame follow its bytes at the next multiple of 8.
double* GivenValuesAfter(const std::uint8_t* frameEnd) {
  const auto at = (reinterpret_cast<std::uintptr_t>(frameEnd) + 7) & ~std::uintptr_t{7};
  return reinterpret_cast<double*>(at);
}
}  // namespace

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

void* MapOrThrow(std::size_t bytes) {
  void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  return mapped;
}

// Fresh memory is much of a decode's cost. Blocks lie on 2 MiB borders and
// ask for transparent huge pages, so the kernel supplies two pages where it
// would supply 1024 (ordinary pages where huge pages are off). They are made
// resident 2 MiB at a time as they fill (MakeResident), rather than by a page
// fault for every page, and no sooner: a block barely begun holds 2 MiB, not 4.
void* MapBlock(std::size_t blockBytes) {
  void* mapped = MapOrThrow(blockBytes + kHugePage);
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  if (aligned > start) ::munmap(mapped, aligned - start);
  const std::uintptr_t tail = start + kHugePage - aligned;
  if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + blockBytes), tail);
  void* block = reinterpret_cast<void*>(aligned);
  static_cast<void>(::madvise(block, blockBytes, MADV_HUGEPAGE));
  return block;
}

void MakeResident([[maybe_unused]] void* at, [[maybe_unused]] std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  static_cast<void>(::madvise(at, bytes, MADV_POPULATE_WRITE));
#endif
}

}  // namespace

// A thread that makes ranges resident in the order asked, so the kernel
// zeroes fresh pages on another core while the writer fills earlier ones.
// It touches memory only through the kernel; a writer that waits for a
// ticket sees its range resident. Stopping drops what is not begun and
// waits for what is, so the ranges may be unmapped after.
class Records::PageSupply {
 public:
  PageSupply() : thread_([this] { Run(); }) {}
  ~PageSupply() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    asked_.notify_one();
    thread_.join();
  }
  PageSupply(const PageSupply&) = delete;
  PageSupply& operator=(const PageSupply&) = delete;

  std::uint64_t Ask(std::uint8_t* at, std::size_t bytes) {
    std::uint64_t ticket;
    {
      const std::lock_guard lock(mutex_);
      queue_.push_back({at, bytes});
      ticket = ++lastAsked_;
    }
    asked_.notify_one();
    return ticket;
  }

  void Wait(std::uint64_t ticket) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return supplied_ >= ticket; });
  }

 private:
  struct Range {
    std::uint8_t* at;
    std::size_t bytes;
  };
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      asked_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      const Range range = queue_.front();
      queue_.pop_front();
      lock.unlock();
      MakeResident(range.at, range.bytes);
      lock.lock();
      ++supplied_;
      done_.notify_one();
    }
  }

  std::mutex mutex_;
  std::condition_variable asked_;
  std::condition_variable done_;
  std::deque<Range> queue_;
  std::uint64_t lastAsked_ = 0;
  std::uint64_t supplied_ = 0;
  bool stopping_ = false;
  std::thread thread_;  // last: starts once the rest is built
};

void Records::Unmapper::operator()(const void* mapped) const { ::munmap(const_cast<void*>(mapped), bytes); }

// A table written at few places: ordinary pages, resident only where written.
template <typename T>
Records::Table<T> Records::MapTable(std::size_t count) {
  void* mapped = MapOrThrow(count * sizeof(T));
  static_cast<void>(::madvise(mapped, count * sizeof(T), MADV_NOHUGEPAGE));
  return Table<T>(static_cast<T*>(mapped), Unmapper{count * sizeof(T)});
}

Records::Records()
    : differences_(std::make_unique<frame_differences::Differences>()),
      chunks_(MapTable<IndexEntry*>(kMaxChunks)),
      runBlocks_(MapTable<RecordRun*>(kMaxRunBlocks)),
      arenas_(MapTable<std::uint8_t*>(kMaxArenas)) {
  Reset();
}

void Records::Reset() {
  currentFile_ = &texts_.emplace_back();
  currentUtc_ = {};
  currentPointing_ = {};
  UseOrigin(currentFile_, Intern({}));
}

const std::string* Records::Intern(std::string_view text) {
  const auto found = stations_.find(text);
  if (found != stations_.end()) return found->second;
  const std::string* interned = &texts_.emplace_back(text);
  stations_.emplace(*interned, interned);
  return interned;
}

void Records::UseOrigin(const std::string* file, const std::string* station) {
  run_ = nullptr;
  const auto key = std::make_pair(file, station);
  const auto found = originIndex_.find(key);
  if (found != originIndex_.end()) {
    currentOrigin_ = found->second;
    return;
  }
  currentOrigin_ = &origins_.emplace_back(RecordOrigin{file, station});
  originIndex_.emplace(key, currentOrigin_);
}

Records::~Records() { ReleaseBlocks(); }

void Records::ReleaseBlocks() {
  supply_.reset();  // before the ranges it may be filling go
  arenaAhead_ = indexAhead_ = Ahead{};
  if (spareArena_ != nullptr) ::munmap(spareArena_, kBlockBytes);
  spareArena_ = nullptr;
  for (std::size_t i = 0; i < chunkCount_; ++i) ::munmap(chunks_[i], kBlockBytes);
  for (std::size_t i = 0; i < (runCount_ + kRunsPerBlock - 1) / kRunsPerBlock; ++i)
    ::munmap(runBlocks_[i], kRunsPerBlock * sizeof(RecordRun));
  for (std::size_t i = 0; i < arenaCount_; ++i) ::munmap(arenas_[i], kBlockBytes);
  chunkCount_ = arenaCount_ = 0;
  reference_ = kNoReference;
  usualDiffering_ = kNoneYet;
  arenaUsed_ = kBlockBytes;
  arenaResident_ = 0;
  runCount_ = 0;
}

namespace {
std::uint16_t LoadHalf(const std::uint8_t* at) {
  std::uint16_t half;
  std::memcpy(&half, at, sizeof half);
  return half;
}
}  // namespace

const std::uint8_t* Records::ReferenceOf(const std::uint8_t* stored) {
  return stored - LoadHalf(stored + kHeaderBytes) + kHeaderBytes;
}

TelemetryRecord Records::View(std::size_t index) const {
  const std::size_t chunk = index / kChunkRecords;
  const IndexEntry entry = chunks_[chunk][index % kChunkRecords];
  const std::uint8_t* stored = FrameAt(entry);
  const RecordRun& run = RunOf(entry);
  const std::uint16_t header = LoadHalf(stored);
  const std::size_t size = header & kSizeBits;
  if ((header & kDifferences) != 0) {
    TelemetryRecord record(FrameBytes(), run);
    frame_differences::Rebuild(ReferenceOf(stored), stored + kDifferencesHeaderBytes, size, record.rebuilt_.data());
    record.frame_ = FrameBytes(record.rebuilt_.data(), size);
    return record;
  }
  const FrameBytes frame(stored + kHeaderBytes, size);
  if ((header & kGivenValues) == 0) return TelemetryRecord(frame, run);
  return TelemetryRecord(frame, run, GivenValuesAfter(frame.data() + frame.size()));
}

TelemetryRecord Records::At(std::int64_t n) const {
  if (n < 1 || n > RecordCount()) throw std::out_of_range("no record " + std::to_string(n));
  return View(static_cast<std::size_t>(n - 1));
}

// The frames lie one after the other in the arena, so the hardware fetches
// them ahead; asking for the next index entries early keeps loads in flight.
// A frame kept as differences gives the field's units from its differences
// or its reference, without being rebuilt.
void Records::CopyChannel(int channel, std::int64_t first, std::span<double> out) const {
  // A frame kept as differences is read where its mask says, which the
  // processor learns only once the mask is in: the records a few ahead are
  // asked for meanwhile (a data frame's first 256 bytes hold what a field
  // needs; at 1,000,000 records this takes a third off a channel's read).
  constexpr std::size_t kReadAhead = 8;
  constexpr std::size_t kAskedBytes = 256;
  if (channel < 0 || channel >= kChannelSlots) throw std::out_of_range("no channel " + std::to_string(channel));
  if (out.empty()) return;
  if (first < 1 || first - 1 + static_cast<std::int64_t>(out.size()) > RecordCount())
    throw std::out_of_range("no records " + std::to_string(first) + " to " + std::to_string(first - 1 + static_cast<std::int64_t>(out.size())));
  const Channel& row = ChannelTable[static_cast<std::size_t>(channel)];
  const bool readsFrame = FieldWidth(row.code) > 0;
  const frame_differences::FieldUnits field(row.position, FieldWidth(row.code));
  WithValueReader(row, [&](auto reader) {
    auto next = static_cast<std::size_t>(first - 1);
    std::array<std::uint8_t, 2 * frame_differences::kUnitBytes> gathered;
    for (std::size_t done = 0; done < out.size();) {
      const std::size_t chunk = next / kChunkRecords;
      const IndexEntry* entries = chunks_[chunk] + next % kChunkRecords;
      const std::size_t n = std::min(kChunkRecords - next % kChunkRecords, out.size() - done);
      for (std::size_t k = 0; k < n; ++k) {
        if (k + kReadAhead < n) {
          const std::uint8_t* ahead = FrameAt(entries[k + kReadAhead]);
          for (std::size_t line = 0; line < kAskedBytes; line += 64) __builtin_prefetch(ahead + line);
        }
        const std::uint8_t* stored = FrameAt(entries[k]);
        const std::uint16_t header = LoadHalf(stored);
        const std::size_t size = header & kSizeBits;
        const PointingNumbers& pointing = RunOf(entries[k]).pointing;
        double& value = out[done + k];
        if ((header & (kGivenValues | kDifferences)) == 0) {
          value = reader(FrameBytes(stored + kHeaderBytes, size), row.position, pointing);
        } else if ((header & kGivenValues) != 0) {
          value = View(next + k).Value(channel);
        } else if (!readsFrame) {
          value = reader(FrameBytes(), row.position, pointing);
        } else if (field.Gathers(size)) {
          field.Gather(ReferenceOf(stored), stored + kDifferencesHeaderBytes, size, gathered);
          value = reader(FrameBytes(gathered.data(), field.GatheredBytes()), field.GatheredPosition(), pointing);
        } else {
          value = View(next + k).Value(channel);
        }
      }
      done += n;
      next += n;
    }
  });
}

#ifndef NDEBUG
void Records::AssertSingleWriter() {
  if (writer_ == std::thread::id{}) writer_ = std::this_thread::get_id();
  assert(writer_ == std::this_thread::get_id() && "the record store has one writer");
}
#endif

void Records::BeginFile(std::string_view path) {
  AssertSingleWriter();
  if (*currentFile_ != path) currentFile_ = &texts_.emplace_back(path);
  UseOrigin(currentFile_, Intern({}));
}

void Records::SetStation(std::string_view station) {
  AssertSingleWriter();
  if (*currentOrigin_->station != station) UseOrigin(currentFile_, Intern(station));
}

void Records::NoteOrigin(std::int64_t n) {
  AssertSingleWriter();
  if (n < 1 || n > RecordCount()) throw std::out_of_range("no record " + std::to_string(n));
  if (&At(n).Origin() == currentOrigin_) return;
  const std::lock_guard lock(notedMutex_);
  std::vector<const RecordOrigin*>& noted = noted_[n];
  if (std::find(noted.begin(), noted.end(), currentOrigin_) == noted.end()) noted.push_back(currentOrigin_);
}

std::vector<RecordOrigin> Records::Origins(std::int64_t n) const {
  std::vector<RecordOrigin> origins{At(n).Origin()};
  const std::lock_guard lock(notedMutex_);
  const auto found = noted_.find(n);
  if (found != noted_.end())
    for (const RecordOrigin* origin : found->second) origins.push_back(*origin);
  return origins;
}

void Records::SetUtc(std::string_view utc) {
  AssertSingleWriter();
  if (currentUtc_ == utc) return;
  currentUtc_ = KeepTimeStamp(utc);
  run_ = nullptr;
}

std::string_view Records::KeepTimeStamp(std::string_view text) {
  return {timeStamps_.Keep(std::span(text)), text.size()};
}

void Records::SetPointing(const PointingNumbers& pointing) {
  AssertSingleWriter();
  // Compared bit for bit: -0 and 0 are written differently.
  if (std::memcmp(&pointing, &currentPointing_, sizeof pointing) == 0) return;
  currentPointing_ = pointing;
  run_ = nullptr;
}

std::uint8_t* Records::ArenaSpace(std::size_t bytes) {
  if (arenaUsed_ + bytes > kBlockBytes) {
    if (arenaCount_ == kMaxArenas) throw std::length_error("the record store is full");
    arenas_[arenaCount_] = spareArena_ != nullptr ? spareArena_ : static_cast<std::uint8_t*>(MapBlock(kBlockBytes));
    spareArena_ = nullptr;
    ++arenaCount_;
    arenaUsed_ = arenaResident_ = 0;
    if (supply_ == nullptr && arenaCount_ * kBlockBytes >= kSupplyAheadFrom) supply_ = std::make_unique<PageSupply>();
  }
  std::uint8_t* block = arenas_[arenaCount_ - 1];
  for (; arenaUsed_ + bytes > arenaResident_; arenaResident_ += kHugePage) MakeReady(arenaAhead_, block + arenaResident_, kHugePage);
  std::uint8_t* space = block + arenaUsed_;
  arenaUsed_ += bytes;
  if (supply_ != nullptr && arenaAhead_.at == nullptr && arenaUsed_ > arenaResident_ - kHugePage + kAskAheadAt * kHugePage)
    AskAhead(arenaAhead_, NextArenaPage(block + arenaResident_ - kHugePage), kHugePage);
  return space;
}

void Records::MakeReady(Ahead& ahead, std::uint8_t* at, std::size_t bytes) {
  if (ahead.at == at)
    supply_->Wait(ahead.ticket);
  else
    MakeResident(at, bytes);
  ahead = Ahead{};
}

void Records::AskAhead(Ahead& ahead, std::uint8_t* at, std::size_t bytes) {
  if (at != nullptr) ahead = Ahead{at, supply_->Ask(at, bytes)};
}

std::uint8_t* Records::NextArenaPage(std::uint8_t* current) {
  std::uint8_t* block = arenas_[arenaCount_ - 1];
  if (current + kHugePage < block + kBlockBytes) return current + kHugePage;
  if (arenaCount_ == kMaxArenas) return nullptr;
  if (spareArena_ == nullptr) spareArena_ = static_cast<std::uint8_t*>(MapBlock(kBlockBytes));
  return spareArena_;
}

// The size goes in the two bytes before the frame; given values after it,
// aligned for doubles.
Records::IndexEntry Records::StoreFrame(FrameBytes frame, bool givenValues) {
  static_assert(kFrameCapacity < kGivenValues);
  const std::size_t valueBytes = givenValues ? alignof(double) - 1 + kChannelSlots * sizeof(double) : 0;
  std::uint8_t* space = ArenaSpace(sizeof(std::uint16_t) + frame.size() + valueBytes);
  const auto size = static_cast<std::uint16_t>(frame.size() | (givenValues ? kGivenValues : 0));
  std::memcpy(space, &size, sizeof size);
  if (!frame.empty()) std::memcpy(space + sizeof size, frame.data(), frame.size());
  return PlaceOf(space);
}

Records::IndexEntry Records::PlaceOf(const std::uint8_t* stored) const {
  return static_cast<IndexEntry>(arenaCount_ - 1) << kOffsetBits |
         static_cast<IndexEntry>(stored - arenas_[arenaCount_ - 1]);
}

// The reference lies before the frame in the same block, no further than
// its distance's two bytes reach; a frame in a new block starts anew.
std::optional<Records::IndexEntry> Records::StoreDifferences(FrameBytes frame) {
  static_assert(kFrameCapacity <= kSizeBits);
  if (reference_ == kNoReference || frame.empty() || (reference_ >> kOffsetBits) != arenaCount_ - 1) return std::nullopt;
  const std::uint8_t* reference = FrameAt(reference_);
  if ((LoadHalf(reference) & kSizeBits) != frame.size()) return std::nullopt;
  const std::size_t distance = arenaUsed_ - (reference_ & (kBlockBytes - 1));
  if (distance > UINT16_MAX) return std::nullopt;
  frame_differences::Differences& differences = *differences_;
  frame_differences::Compare(frame, reference + kHeaderBytes, differences);
  const std::size_t count = differences.mask.count;
  if (usualDiffering_ != kNoneYet && count > usualDiffering_ + kDrift) return std::nullopt;
  const std::size_t bytes = kDifferencesHeaderBytes + frame_differences::EncodedBytes(differences, frame.size());
  if (bytes >= kHeaderBytes + frame.size() || arenaUsed_ + bytes > kBlockBytes) return std::nullopt;
  std::uint8_t* space = ArenaSpace(bytes);
  const std::uint16_t header[] = {static_cast<std::uint16_t>(frame.size() | kDifferences), static_cast<std::uint16_t>(distance)};
  std::memcpy(space, header, sizeof header);
  frame_differences::Encode(differences, frame.size(), space + kDifferencesHeaderBytes);
  if (usualDiffering_ == kNoneYet) usualDiffering_ = count;
  return PlaceOf(space);
}

// The next record's slot, its chunk allocated when it is the first there.
Records::IndexEntry& Records::NextSlot() {
  static_assert(kBlockBytes % kHugePage == 0);
  AssertSingleWriter();
  const auto n = static_cast<std::size_t>(count_.load(std::memory_order_relaxed));
  const std::size_t chunk = n / kChunkRecords;
  const std::size_t at = n % kChunkRecords;
  if (chunk >= kMaxChunks) throw std::length_error("the record store is full");
  if (chunk == chunkCount_) {
    chunks_[chunk] = MapTable<IndexEntry>(kChunkRecords).release();
    ++chunkCount_;
  }
  constexpr std::size_t kStepRecords = kIndexStepBytes / sizeof(IndexEntry);
  if (at % kStepRecords == 0) MakeReady(indexAhead_, reinterpret_cast<std::uint8_t*>(chunks_[chunk] + at), kIndexStepBytes);
  // Within the chunk only: the next chunk is not mapped yet.
  constexpr auto kAskStepAt = static_cast<std::size_t>(kAskAheadAt * kStepRecords);
  if (supply_ != nullptr && at % kStepRecords == kAskStepAt && at - kAskStepAt + kStepRecords < kChunkRecords)
    AskAhead(indexAhead_, reinterpret_cast<std::uint8_t*>(chunks_[chunk] + at - kAskStepAt + kStepRecords), kIndexStepBytes);
  return chunks_[chunk][at];
}

void Records::Publish(IndexEntry& slot, IndexEntry entry) {
  if (run_ == nullptr) {
    if (runCount_ % kRunsPerBlock == 0) {
      if (runCount_ == kMaxRunBlocks * kRunsPerBlock) throw std::length_error("the record store is full");
      runBlocks_[runCount_ / kRunsPerBlock] = MapTable<RecordRun>(kRunsPerBlock).release();
    }
    RecordRun* run = &runBlocks_[runCount_ / kRunsPerBlock][runCount_ % kRunsPerBlock];
    *run = RecordRun{currentUtc_, currentOrigin_, currentPointing_};
    run_ = run;
    ++runCount_;
  }
  slot = entry | static_cast<IndexEntry>(runCount_ - 1) << kRunShift;
  count_.store(count_.load(std::memory_order_relaxed) + 1, std::memory_order_release);  // one writer
}

void Records::Append(FrameBytes frame) { Commit(Stage(frame)); }

// A frame not worth keeping as differences becomes the reference.
Records::Staged Records::Stage(FrameBytes frame) {
  AssertSingleWriter();
  frame = frame.first(std::min(frame.size(), kFrameCapacity));
  Staged staged;
  staged.reference_ = reference_;
  staged.usualDiffering_ = usualDiffering_;
  if (const std::optional<IndexEntry> entry = StoreDifferences(frame)) {
    staged.entry_ = *entry;
  } else {
    staged.entry_ = StoreFrame(frame, false);
    reference_ = staged.entry_;
    usualDiffering_ = kNoneYet;
  }
  return staged;
}

void Records::Commit(Staged staged) { Publish(NextSlot(), staged.entry_); }

// The staged frame is the last thing in the arena: its room is the next one's.
void Records::Withdraw(Staged staged) {
  AssertSingleWriter();
  arenaUsed_ = staged.entry_ & (kBlockBytes - 1);
  reference_ = staged.reference_;
  usualDiffering_ = staged.usualDiffering_;
}

void Records::Append(FrameBytes frame, std::span<const double, kChannelSlots> values) {
  IndexEntry& slot = NextSlot();
  frame = frame.first(std::min(frame.size(), kFrameCapacity));
  const IndexEntry entry = StoreFrame(frame, true);
  const std::uint8_t* stored = FrameAt(entry) + sizeof(std::uint16_t);
  std::memcpy(GivenValuesAfter(stored + frame.size()), values.data(), values.size_bytes());
  Publish(slot, entry);
}

void Records::Clear() {
  AssertSingleWriter();
  ReleaseBlocks();
  texts_.clear();
  timeStamps_.Clear();
  stations_.clear();
  originIndex_.clear();
  origins_.clear();
  {
    const std::lock_guard lock(notedMutex_);
    noted_.clear();
  }
  Reset();
  count_.store(0, std::memory_order_release);
}

std::uint64_t Records::MemoryBytes() const {
  // What is resident: the index is made so kIndexStepBytes at a time, arena
  // blocks 2 MiB at a time, runs and the tables of blocks a page at a time
  // where written.
  constexpr std::uint64_t kPage = 4096;
  const auto RoundUp = [](std::uint64_t bytes, std::uint64_t step) { return (bytes + step - 1) / step * step; };
  const auto count = static_cast<std::uint64_t>(RecordCount());
  std::uint64_t bytes = RoundUp(count * sizeof(IndexEntry), kIndexStepBytes);
  if (arenaCount_ > 0) bytes += (arenaCount_ - 1) * kBlockBytes + arenaResident_;
  if (arenaAhead_.at != nullptr) bytes += kHugePage;  // made resident ahead, or about to be
  if (indexAhead_.at != nullptr) bytes += kIndexStepBytes;
  bytes += RoundUp(runCount_ * sizeof(RecordRun), kPage);
  const std::size_t runBlockCount = (runCount_ + kRunsPerBlock - 1) / kRunsPerBlock;
  bytes += 3 * RoundUp(std::max({chunkCount_, arenaCount_, runBlockCount}) * sizeof(void*), kPage);
  for (const std::string& text : texts_) bytes += sizeof(std::string) + text.capacity();
  bytes += timeStamps_.MemoryBytes();
  bytes += origins_.size() * sizeof(RecordOrigin);
  return bytes;
}

}  // namespace corvane
