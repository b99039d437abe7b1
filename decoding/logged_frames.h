// The records of a merged decode that keeps no store, as the duplicate index
// compares with them: each record's time, and its frame. A frame read from a
// KISS log that is a regular file is not kept: only where it lies, and it is
// read again from the log when a frame may repeat it. Other frames (of
// exports, streams, pipes) are kept whole in memory. A record costs 16 bytes
// besides, where a store keeps some 230 bytes of every frame: merging the
// logs of a pass needs their frames only for the records that repeat.
//
// A log cut short or rewritten while it is decoded reads back other bytes:
// its records are then repeated by no frame.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "kiss_reader.h"

namespace corvane {

class LoggedFrames {
 public:
  static constexpr std::int64_t kNoTime = INT64_MIN;
  // Logs kept open to be read again; the frames of further logs are kept in
  // memory.
  static constexpr std::size_t kMostOpenLogs = 256;

  LoggedFrames();
  ~LoggedFrames();
  LoggedFrames(const LoggedFrames&) = delete;
  LoggedFrames& operator=(const LoggedFrames&) = delete;

  // Makes room up front for `records` records.
  void ExpectRecords(std::size_t records);
  // The records kept next come from the input `name`: a log read again
  // from that path when it is a regular file.
  void BeginInput(std::string_view name);
  // `record`, the one after the last kept (any number for the first), has
  // `frame` and its time stamp at `ms` (kNoTime: none). `atItsOffset`: the
  // frame was read by a KISS reader from the input begun last, at
  // frame.offset.
  void Keep(const Frame& frame, std::int64_t record, std::int64_t ms, bool atItsOffset);
  std::int64_t TimeOf(std::int64_t record) const { return times_[Index(record)]; }
  // The frame of `record` (its stored positions, length and hash beyond
  // them), valid until the next Read or Keep; null when its log no longer
  // holds it.
  const Frame* Read(std::int64_t record);

 private:
  struct Input {
    std::size_t firstIndex;  // of the first record kept from it
    int fd;                  // -1: its frames are kept in memory
  };
  // A stretch of a log read for the frames in it, kept for the next ones:
  // the frames that repeat a log's records come mostly in its order.
  struct Window {
    int fd = -1;
    std::uint64_t start = 0;
    std::size_t size = 0;
    std::unique_ptr<std::uint8_t[]> bytes;
  };
  class FirstFrame;

  std::size_t Index(std::int64_t record) const { return static_cast<std::size_t>(record - firstRecord_); }
  const Input& InputOf(std::size_t index) const;
  const Frame* ReadKept(std::uint64_t at);
  const Frame* ReadFromLog(int fd, std::uint64_t offset);
  // The log's bytes from `offset` on, as far as the window holds them; empty
  // at the log's end or when it cannot be read.
  std::span<const std::uint8_t> LogBytes(int fd, std::uint64_t offset);

  std::vector<Input> inputs_;
  std::size_t openLogs_ = 0;
  std::int64_t firstRecord_ = 0;
  std::vector<std::int64_t> times_;
  // Per record: the frame's offset in its log, or (with kKept) where it
  // lies in kept_.
  std::vector<std::uint64_t> places_;
  // Frames kept whole: length, hash beyond the stored positions, count of
  // stored positions (8 bytes each), then the stored positions.
  std::vector<std::uint8_t> kept_;
  Window window_;
  KissReader reader_;
  std::vector<std::uint8_t> readBytes_;
  Frame read_;
};

}  // namespace corvane
