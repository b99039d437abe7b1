// The choice to merge duplicate frames: when several stations (or several
// logs of one station) received the same transmission, a frame whose bytes
// equal those of a record of the same Open within kWindowMs of its time
// stamp becomes no new record; the earlier record notes where it was
// received again. Frames without a time stamp match identical bytes
// anywhere in the Open.
//
// Frames are compared whole: by a hash of all their positions and their
// length, then by the positions the records store. The index takes a few
// bytes a record: an open-addressing table of record numbers, grown by
// doubling; a record's time is read from its time stamp in the store when a
// frame's hash matches it. Nothing is allocated per record.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "byte_readers.h"
#include "kiss_reader.h"
#include "records.h"

namespace corvane {

class DuplicateMerger {
 public:
  static constexpr std::int64_t kWindowMs = 30000;

  DuplicateMerger();
  ~DuplicateMerger();
  DuplicateMerger(const DuplicateMerger&) = delete;
  DuplicateMerger& operator=(const DuplicateMerger&) = delete;

  // The record that `frame`, stamped `utc` (a record's time stamp text),
  // repeats; 0 when it repeats none.
  std::int64_t Find(const Records& records, const Frame& frame, std::string_view utc);
  // `record` was just stored from `frame`, with the time stamp it was found
  // with. Records are remembered in the order of their numbers, as a decode
  // stores them; the frame's bytes are as they were at a Find of it just
  // before, if any.
  void Remember(const Frame& frame, std::int64_t record);
  // The same for a frame whose positions are all stored (`frame`).
  std::int64_t Find(const Records& records, FrameBytes frame, std::string_view utc);
  void Remember(FrameBytes frame, std::int64_t record);

 private:
  // What tells a frame apart beyond its stored positions.
  struct Whole {
    FrameBytes stored;
    std::int64_t length;
    std::uint64_t beyondHash;
    bool StoresAll() const { return static_cast<std::int64_t>(stored.size()) == length && beyondHash == 0; }
  };
  struct Rest {  // of a record whose frame does not store all its positions
    std::int64_t length;
    std::uint64_t beyondHash;
  };
  static constexpr std::int64_t kNoTime = INT64_MIN;
  // Time stamps repeat for many frames: each is read once.
  struct TimeOfText {
    std::string text;
    std::int64_t ms = kNoTime;  // of "", which holds no time
    std::int64_t Of(std::string_view utc);
  };
  struct FreeTable {
    void operator()(std::uint64_t* slots) const;
  };

  std::int64_t Find(const Records& records, const Whole& frame, std::string_view utc);
  void Remember(const Whole& frame, std::int64_t record);
  // The hash of `frame`, kept for the Find and Remember of it that follow.
  std::uint64_t HashOf(const Whole& frame);
  bool SameWhole(const Records& records, std::int64_t record, const Whole& frame) const;
  static std::uint64_t Hash(const Whole& frame);
  void Place(std::uint64_t slot);
  void Grow();

  // A slot holds 0 (empty), or a record number in its low half and the top
  // half of its frame's hash in the high one: most slots of other frames are
  // passed over without reading the store, and the table grows without it.
  // A frame's first slot to try is given by the top bits of its hash.
  // The table lies in huge pages once it is large: a slot is a random place
  // in it, and ordinary pages would miss the address cache as well.
  std::unique_ptr<std::uint64_t[], FreeTable> slots_;
  std::size_t slotCount_ = 0;
  int slotBits_ = 0;  // slots_ holds 2^slotBits_ slots
  std::size_t used_ = 0;
  std::int64_t lastRecord_ = 0;
  struct LookedFor {  // the frame of the last Find, until the next Remember
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    std::int64_t length = 0;
    std::uint64_t beyondHash = 0, hash = 0;
  } found_;
  std::unordered_map<std::int64_t, Rest> rests_;  // frames longer than the store keeps: rare
  TimeOfText frameTime_, recordTime_;
};

}  // namespace corvane
