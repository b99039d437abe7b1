// The record store: one TelemetryRecord per accepted frame.
//
// A record's values are a pure function of its frame's bytes and the pointing
// numbers in force, so the store keeps each frame's bytes once (most of them
// as their differences from a reference frame nearby: frame_differences.h),
// a small index and the runs consecutive records share, and decodes values
// when asked.
//
// Records are appended by one decoding thread while other threads may read
// every record below RecordCount(): a record is counted only once it is
// completely stored, and stored records never move.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "byte_blocks.h"
#include "channel_table.h"

namespace corvane {

namespace frame_differences {
struct Differences;
}

// The number of slots that hold a field (the others read 0).
inline constexpr int kKeptChannels = [] {
  int count = 0;
  for (const Channel& c : ChannelTable) count += c.HoldsField() ? 1 : 0;
  return count;
}();

// Where a record came from: the file and the receiving station (empty when
// the input does not name one). Interned: records share them.
struct RecordOrigin {
  const std::string* file;
  const std::string* station;
};

// What consecutive records share: the time stamp, the origin and the pointing
// numbers in force. A record's channel values follow from its frame and its run.
// The time stamp's text lives as long as the run.
struct RecordRun {
  std::string_view utc;
  const RecordOrigin* origin;
  PointingNumbers pointing;
};

// A read-only view of one record: its frame's bytes and its run. The
// channel values and texts are decoded from the frame when asked for. A view
// handed to a DecodeObserver lives only for the call; one from Records::At
// as long as the store keeps its records. The store keeps most frames as
// differences from another frame: such a frame is rebuilt into the view, so
// its bytes live as long as the view (a copy of the view holds its own).
class TelemetryRecord {
 public:
  // `given`: values to show instead of the frame's (all 103 slots), for
  // records made up by a caller rather than decoded; null to decode.
  TelemetryRecord(FrameBytes frame, const RecordRun& run, const double* given = nullptr)
      : frame_(frame), run_(&run), given_(given) {}
  TelemetryRecord(const TelemetryRecord& other) : run_(other.run_), given_(other.given_) { CopyFrame(other); }
  TelemetryRecord& operator=(const TelemetryRecord& other) {
    if (this != &other) {
      run_ = other.run_;
      given_ = other.given_;
      CopyFrame(other);
    }
    return *this;
  }

  std::string_view Utc() const { return run_->utc; }
  std::string LinkSummary() const;
  std::string HexDump() const;
  double Azimuth() const { return Value(kAzimuthChannel); }
  double Elevation() const { return Value(kElevationChannel); }
  double Illumination() const { return Value(kIlluminationChannel); }
  // The value of one channel index 0..102.
  double Value(int channel) const;
  // The same, read as `reading` says: for a caller that reads one channel
  // of many records.
  double Value(const ColumnReading& reading) const {
    return given_ ? given_[reading.channel] : reading.read(frame_, reading.position, run_->pointing);
  }
  // The 103 channel values by channel index.
  std::array<double, kChannelSlots> Values() const;
  // The frame's bytes, which may lie in the view: not of a temporary view.
  FrameBytes Frame() const& { return frame_; }
  FrameBytes Frame() const&& = delete;
  // The log file the record was decoded from.
  const std::string& File() const { return *run_->origin->file; }
  // The station that received it, empty when unknown.
  const std::string& Station() const { return *run_->origin->station; }
  const RecordOrigin& Origin() const { return *run_->origin; }
  const RecordRun& Run() const { return *run_; }

 private:
  friend class Records;
  bool Rebuilt() const { return frame_.data() == rebuilt_.data(); }
  void CopyFrame(const TelemetryRecord& other) {
    if (!other.Rebuilt()) {
      frame_ = other.frame_;
      return;
    }
    std::memcpy(rebuilt_.data(), other.rebuilt_.data(), other.frame_.size());
    frame_ = FrameBytes(rebuilt_.data(), other.frame_.size());
  }

  FrameBytes frame_;
  const RecordRun* run_;
  const double* given_;
  std::array<std::uint8_t, kFrameCapacity> rebuilt_;  // written only for a frame kept as differences
};

// "C0 " and the two hexadecimal digits and a blank for every stored position.
std::string HexDumpText(FrameBytes frame);
// "QT7ORB-1>QA2G-X>AX.25 UI - IP: UDP, Source: a.b.c.d:port, Dest: a.b.c.d:port"
std::string LinkSummaryText(FrameBytes frame);
// The same text at `out`, which has room for kLinkSummaryRoom characters:
// the end of the text. It is all ASCII without quotes or backslashes.
inline constexpr std::size_t kLinkSummaryRoom = 96;
char* PutLinkSummary(char* out, FrameBytes frame);

class Records {
 public:
  Records();
  ~Records();
  Records(const Records&) = delete;
  Records& operator=(const Records&) = delete;

  // Number of complete records; safe to call while another thread appends.
  std::int64_t RecordCount() const { return count_.load(std::memory_order_acquire); }
  // Record n, counted from 1 to RecordCount().
  TelemetryRecord At(std::int64_t n) const;
  // One channel's value of the records first, first + 1, ... into `out`,
  // one per record; all of them below RecordCount(). Charts read a channel
  // of millions of records this way rather than record by record.
  void CopyChannel(int channel, std::int64_t first, std::span<double> out) const;
  // The newest record, its frame read from `storedFrom`: the bytes it was
  // just stored from. The writer hands a record on this way without
  // rebuilding a frame the store keeps as differences. Inline: it is called
  // for every record a decode tells. Not on an empty store.
  TelemetryRecord Newest(FrameBytes storedFrom) const {
    assert(RecordCount() > 0);
    const auto index = static_cast<std::size_t>(RecordCount() - 1);
    const IndexEntry entry = chunks_[index / kChunkRecords][index % kChunkRecords];
    return TelemetryRecord(storedFrom.first(std::min(storedFrom.size(), kFrameCapacity)), RunOf(entry));
  }

  // Writer side: BeginFile, SetUtc, Append and Clear are for one thread, the
  // same one for the store's life (debug builds check it).
  void BeginFile(std::string_view path);
  void SetUtc(std::string_view utc);
  // The station of the records appended from now on (empty: unknown); a new
  // file starts with none.
  void SetStation(std::string_view station);
  // The pointing numbers of the records appended from now on.
  void SetPointing(const PointingNumbers& pointing);
  // Appends a record of the current file, time stamp and pointing numbers;
  // the frame's bytes (up to kFrameCapacity) are copied, its values are
  // decoded from them when asked for.
  void Append(FrameBytes frame);
  // The same in two steps, for a caller that decides only once the frame is
  // stored whether it becomes a record (a merge of duplicates reads the
  // index meanwhile): Stage writes the frame's bytes, then Commit appends
  // its record or Withdraw gives its room back. No other frame is stored in
  // between.
  class Staged {
    friend class Records;
    std::uint64_t entry_ = 0;
    // The store's reference frame before the frame was staged.
    std::uint64_t reference_ = 0;
    std::size_t usualDiffering_ = 0;
  };
  Staged Stage(FrameBytes frame);
  void Commit(Staged staged);
  void Withdraw(Staged staged);
  // Appends a record whose values are taken as given rather than decoded from
  // its frame: for records made up by tests and tools.
  void Append(FrameBytes frame, std::span<const double, kChannelSlots> values);
  // Notes the current file and station on record n as one more place the
  // same frame was received (a merged duplicate); a place already noted is
  // not noted twice. Safe while other threads read.
  void NoteOrigin(std::int64_t n);
  // The record's own origin first, then those noted on it.
  std::vector<RecordOrigin> Origins(std::int64_t n) const;

  // Drops every record. Not safe while another thread reads.
  void Clear();

  // Bytes held by the store, for sizing reports.
  std::uint64_t MemoryBytes() const;

 private:
  // One record of the index, 8 bytes: where its frame lies in the arena
  // (block and offset) and the number of its run. The frame's size and how
  // it is kept lie in the two bytes at that place. A whole frame's bytes
  // follow them; values given with the frame follow those. A frame kept as
  // differences (frame_differences.h) has two more bytes, how far before it
  // its reference frame lies in the same block, then the differences.
  using IndexEntry = std::uint64_t;
  static constexpr int kOffsetBits = 22;  // within an arena block of kBlockBytes
  static constexpr int kArenaBits = 14;   // 64 GiB of frames
  static constexpr int kRunShift = kOffsetBits + kArenaBits;
  static constexpr int kRunBits = 64 - kRunShift;  // 268 million runs
  static constexpr std::uint16_t kGivenValues = 0x8000;  // size flag: values follow the frame
  static constexpr std::uint16_t kDifferences = 0x4000;  // size flag: kept as differences
  static constexpr std::uint16_t kSizeBits = 0x3FFF;
  static constexpr std::size_t kHeaderBytes = sizeof(std::uint16_t);
  static constexpr std::size_t kDifferencesHeaderBytes = 2 * sizeof(std::uint16_t);
  // The reference frame of the frames stored next, where it lies as in an
  // index entry. Only a frame in the arena's newest block is one.
  static constexpr std::uint64_t kNoReference = ~std::uint64_t{0};
  std::uint64_t reference_ = kNoReference;
  // Some units of data frames change with every frame (counters, readings
  // that are never still), the others drift over time. The units the first
  // frame kept against a reference differs in are the usual; a frame that
  // differs in kDrift more becomes the reference (on a long log of the
  // satellite's frames, 2 to 3 keep the fewest bytes: a fresh reference
  // every 12 to 23 frames).
  static constexpr std::size_t kDrift = 3;
  static constexpr std::size_t kNoneYet = SIZE_MAX;
  std::size_t usualDiffering_ = kNoneYet;
  // The differences of the frame being stored, before they are known to be
  // worth keeping.
  std::unique_ptr<frame_differences::Differences> differences_;
  TelemetryRecord View(std::size_t index) const;
  const RecordRun& RunOf(IndexEntry entry) const {
    const std::size_t run = entry >> kRunShift;
    return runBlocks_[run / kRunsPerBlock][run % kRunsPerBlock];
  }
  const std::uint8_t* FrameAt(IndexEntry entry) const {
    return arenas_[(entry >> kOffsetBits) & (kMaxArenas - 1)] + (entry & (kBlockBytes - 1));
  }
  // The whole frame that the frame kept as differences at `stored` was
  // compared with.
  static const std::uint8_t* ReferenceOf(const std::uint8_t* stored);

  // The index, frames and runs live in large blocks that never move once
  // records point into them. The tables of blocks are fixed in size and
  // take memory only where they are written.
  static constexpr std::size_t kBlockBytes = std::size_t{4} << 20;
  static constexpr std::size_t kChunkRecords = kBlockBytes / sizeof(IndexEntry);
  static constexpr std::size_t kMaxChunks = 1u << 16;
  static constexpr std::size_t kMaxArenas = std::size_t{1} << kArenaBits;
  static_assert(kBlockBytes == std::size_t{1} << kOffsetBits);
  // Runs lie in blocks of their own, by number: an index entry names its
  // run in place of a pointer.
  static constexpr std::size_t kRunsPerBlock = 4096;
  static constexpr std::size_t kMaxRunBlocks = (std::size_t{1} << kRunBits) / kRunsPerBlock;
  struct Unmapper {
    std::size_t bytes;
    void operator()(const void* mapped) const;
  };
  template <typename T>
  using Table = std::unique_ptr<T[], Unmapper>;
  template <typename T>
  static Table<T> MapTable(std::size_t count);
  // The index in ordinary pages, made resident this much at a time: a huge
  // page begun would hold up to 2 MiB of it unused.
  static constexpr std::size_t kIndexStepBytes = std::size_t{256} << 10;
  // `bytes` bytes in the arena, in a fresh block when needed.
  std::uint8_t* ArenaSpace(std::size_t bytes);
  // Zeroing fresh pages is much of a large decode's cost. Once the arena is
  // this large, a thread of the store's own makes the next huge page of the
  // arena and the next step of the index resident while the current ones
  // fill; a small store does without the thread.
  static constexpr std::size_t kSupplyAheadFrom = 2 * kBlockBytes;
  // The next page is asked for once the current one is this full, not
  // sooner: the supply zeroes a page many times faster than a decode fills
  // one, and a page asked for early is memory held for nothing when the
  // decode ends before reaching it.
  static constexpr double kAskAheadAt = 0.75;
  class PageSupply;
  // A range asked of the page supply: the writer waits for its ticket
  // before writing there.
  struct Ahead {
    std::uint8_t* at = nullptr;
    std::uint64_t ticket = 0;
  };
  // Makes [at, at + bytes) resident, by waiting for the page supply when
  // `ahead` asked for it, otherwise here.
  void MakeReady(Ahead& ahead, std::uint8_t* at, std::size_t bytes);
  void AskAhead(Ahead& ahead, std::uint8_t* at, std::size_t bytes);
  // The arena's next huge page after the one at `current`, mapping the next
  // block when it lies there.
  std::uint8_t* NextArenaPage(std::uint8_t* current);
  IndexEntry& NextSlot();
  IndexEntry StoreFrame(FrameBytes frame, bool givenValues);
  // Stores `frame` as differences from the reference frame when it is worth
  // it; nothing when it is not.
  std::optional<IndexEntry> StoreDifferences(FrameBytes frame);
  IndexEntry PlaceOf(const std::uint8_t* stored) const;
  // Fills `slot` with `entry` and the current run, and counts the record.
  void Publish(IndexEntry& slot, IndexEntry entry);
  void ReleaseBlocks();
  void Reset();

  Table<IndexEntry*> chunks_;
  Table<RecordRun*> runBlocks_;
  Table<std::uint8_t*> arenas_;
  std::size_t arenaCount_ = 0;
  std::size_t arenaUsed_ = kBlockBytes;
  std::size_t arenaResident_ = 0;  // of the newest arena block: bytes made resident so far
  std::uint8_t* spareArena_ = nullptr;  // the next arena block, mapped early for the page supply
  std::unique_ptr<PageSupply> supply_;  // started once the arena reaches kSupplyAheadFrom
  Ahead arenaAhead_;
  Ahead indexAhead_;
  std::size_t runCount_ = 0;
  const std::string* Intern(std::string_view text);
  void UseOrigin(const std::string* file, const std::string* station);
  // A copy of `text` among the time stamps kept.
  std::string_view KeepTimeStamp(std::string_view text);

  std::deque<std::string> texts_;  // interned file names and stations
  // Time stamps laid end to end in blocks of their own: a log may have one
  // for every few records, and a string apiece would take more than twice
  // the room of the text.
  ByteBlocks<std::size_t{64} << 10> timeStamps_;
  std::map<std::string, const std::string*, std::less<>> stations_;
  std::map<std::pair<const std::string*, const std::string*>, const RecordOrigin*> originIndex_;
  std::deque<RecordOrigin> origins_;
  const std::string* currentFile_;
  std::string_view currentUtc_;
  const RecordOrigin* currentOrigin_;
  PointingNumbers currentPointing_;
  const RecordRun* run_ = nullptr;  // the run of the records appended next; null: a new one is due
  // Origins noted on records by NoteOrigin, rare: only merged duplicates.
  mutable std::mutex notedMutex_;
  std::map<std::int64_t, std::vector<const RecordOrigin*>> noted_;
  std::size_t chunkCount_ = 0;
  std::atomic<std::int64_t> count_{0};
#ifndef NDEBUG
  void AssertSingleWriter();
  std::thread::id writer_;
#else
  void AssertSingleWriter() {}
#endif
};

}  // namespace corvane
