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
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "channel_table.h"

namespace corvane {

// Channel 0 and the slots 78 to 99 hold no field and are always 0, so a
// record keeps only channels 1 to 77 and the pointing numbers 100 to 102.
inline constexpr int kKeptChannels = 77 + 3;
constexpr int KeptSlot(int channel) {
  return channel >= 1 && channel <= 77 ? channel - 1 : channel >= kFirstPointingChannel && channel < kChannelSlots ? channel - 23 : -1;
}

static_assert(KeptSlot(1) == 0 && KeptSlot(77) == 76 && KeptSlot(100) == 77 && KeptSlot(102) == kKeptChannels - 1);
static_assert(KeptSlot(0) < 0 && KeptSlot(78) < 0 && KeptSlot(99) < 0);

struct StoredRecord {
  std::array<double, kKeptChannels> values;
  const std::string* utc;
  const std::string* file;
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
  double Azimuth() const { return stored_->values[KeptSlot(100)]; }
  double Elevation() const { return stored_->values[KeptSlot(101)]; }
  double Illumination() const { return stored_->values[KeptSlot(102)]; }
  // The 103 channel values by channel index.
  std::array<double, kChannelSlots> Values() const;
  FrameBytes Frame() const { return {stored_->frame, stored_->frameSize}; }
  // The log file the record was decoded from.
  const std::string& File() const { return *stored_->file; }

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

  // Writer side (one thread at a time).
  void BeginFile(std::string_view path);
  void SetUtc(std::string_view utc);
  // Appends a record of the current file and time stamp; values are taken
  // from `values` (slots without a channel are not kept: they read 0), the
  // frame's bytes are copied.
  void Append(FrameBytes frame, std::span<const double, kChannelSlots> values);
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
  std::deque<std::string> texts_;  // interned file names and time stamps
  const std::string* currentFile_;
  const std::string* currentUtc_;
  std::size_t chunkCount_ = 0;
  std::atomic<std::int64_t> count_{0};
};

}  // namespace corvane
