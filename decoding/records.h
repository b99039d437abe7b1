// The record store: one TelemetryRecord per accepted frame.
//
// Records are appended by one decoding thread while other threads may read
// every record below RecordCount(): a record is counted only once it is
// completely stored, and stored records never move.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "channel_table.h"

namespace corvane {

// A record keeps only the slots that hold a field (the others read 0), in
// the order of the channel index.
namespace kept_slots {
constexpr int Count() {
  int count = 0;
  for (const Channel& c : ChannelTable) count += c.HoldsField() ? 1 : 0;
  return count;
}
}  // namespace kept_slots
inline constexpr int kKeptChannels = kept_slots::Count();

// The channel index of every kept slot.
inline constexpr std::array<int, kKeptChannels> kKeptChannelIndices = [] {
  std::array<int, kKeptChannels> indices{};
  std::size_t next = 0;
  for (const Channel& c : ChannelTable)
    if (c.HoldsField()) indices[next++] = c.index;
  return indices;
}();

// The kept slot of every channel index, -1 for a slot that holds no field.
inline constexpr std::array<int, kChannelSlots> kKeptSlotOf = [] {
  std::array<int, kChannelSlots> keptSlots{};
  keptSlots.fill(-1);
  for (std::size_t slot = 0; slot < kKeptChannelIndices.size(); ++slot)
    keptSlots[static_cast<std::size_t>(kKeptChannelIndices[slot])] = static_cast<int>(slot);
  return keptSlots;
}();
constexpr int KeptSlot(int channel) {
  return channel >= 0 && channel < kChannelSlots ? kKeptSlotOf[static_cast<std::size_t>(channel)] : -1;
}

static_assert(KeptSlot(0) < 0 && KeptSlot(kAzimuthChannel) >= 0);

// Where a record came from: the file and the receiving station (empty when
// the input does not name one). Interned: records share them.
struct RecordOrigin {
  const std::string* file;
  const std::string* station;
};

struct StoredRecord {
  std::array<double, kKeptChannels> values;
  const std::string* utc;
  const RecordOrigin* origin;
  const std::uint8_t* frame;  // the frame's stored positions 1..frameSize
  std::uint16_t frameSize;
};

// A read-only view of one stored record. The texts are rendered from the
// frame's bytes when asked for.
class TelemetryRecord {
 public:
  explicit TelemetryRecord(const StoredRecord& stored) : stored_(&stored) {}

  const std::string& Utc() const { return *stored_->utc; }
  std::string LinkSummary() const;
  std::string HexDump() const;
  double Azimuth() const { return stored_->values[KeptSlot(kAzimuthChannel)]; }
  double Elevation() const { return stored_->values[KeptSlot(kElevationChannel)]; }
  double Illumination() const { return stored_->values[KeptSlot(kIlluminationChannel)]; }
  // The 103 channel values by channel index.
  std::array<double, kChannelSlots> Values() const;
  FrameBytes Frame() const { return {stored_->frame, stored_->frameSize}; }
  // The log file the record was decoded from.
  const std::string& File() const { return *stored_->origin->file; }
  // The station that received it, empty when unknown.
  const std::string& Station() const { return *stored_->origin->station; }
  const RecordOrigin& Origin() const { return *stored_->origin; }

 private:
  const StoredRecord* stored_;
};

// "C0 " and the two hexadecimal digits and a blank for every stored position.
std::string HexDumpText(FrameBytes frame);
// "QT7ORB-1>QA2G-X>AX.25 UI - IP: UDP, Source: a.b.c.d:port, Dest: a.b.c.d:port"
std::string LinkSummaryText(FrameBytes frame);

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

  // Writer side: BeginFile, SetUtc, Append and Clear are for one thread, the
  // same one for the store's life (debug builds check it).
  void BeginFile(std::string_view path);
  void SetUtc(std::string_view utc);
  // The station of the records appended from now on (empty: unknown); a new
  // file starts with none.
  void SetStation(std::string_view station);
  // Appends a record of the current file and time stamp; values are taken
  // from `values` (slots without a channel are not kept: they read 0), the
  // frame's bytes are copied.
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
  // Records and frame bytes live in large blocks that never move once
  // records point into them.
  static constexpr std::size_t kBlockBytes = std::size_t{4} << 20;
  static constexpr std::size_t kChunkRecords = kBlockBytes / sizeof(StoredRecord);
  static constexpr std::size_t kMaxChunks = 1u << 16;
  struct BlockDeleter {
    void operator()(void* block) const;
  };
  using Block = std::unique_ptr<void, BlockDeleter>;
  static Block AllocateBlock();
  StoredRecord* ChunkAt(std::size_t chunk) const { return static_cast<StoredRecord*>(chunks_[chunk].get()); }
  const std::uint8_t* CopyFrame(FrameBytes frame);

  std::unique_ptr<Block[]> chunks_;
  std::vector<Block> arenas_;
  std::size_t arenaUsed_ = kBlockBytes;
  const std::string* Intern(std::string_view text);
  void UseOrigin(const std::string* file, const std::string* station);

  std::deque<std::string> texts_;  // interned file names and time stamps
  std::map<std::string, const std::string*, std::less<>> stations_;
  std::map<std::pair<const std::string*, const std::string*>, const RecordOrigin*> originIndex_;
  std::deque<RecordOrigin> origins_;
  const std::string* currentFile_;
  const std::string* currentUtc_;
  const RecordOrigin* currentOrigin_;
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
