// The choice to merge duplicate frames: when several stations (or several
// logs of one station) received the same transmission, a frame whose bytes
// equal those of a record of the same Open within kWindowMs of its time
// stamp becomes no new record; the earlier record notes where it was
// received again. Frames without a time stamp match identical bytes
// anywhere in the Open.
//
// Frames are compared whole: by a hash of all their positions and their
// length, then by the positions the records store, or, for a decode that
// keeps no store, by the frames LoggedFrames reads again from the logs. The
// index takes about five bytes a record: an open-addressing table of 4-byte
// slots, sized up front from the size of the logs when it is told it
// (ExpectLogBytes); a record's time is read from its time stamp in the store
// (or kept by LoggedFrames) when a frame's hash matches it. Nothing is
// allocated per record.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "byte_readers.h"
#include "kiss_reader.h"
#include "logged_frames.h"
#include "records.h"

namespace corvane {

class DuplicateMerger {
 public:
  static constexpr std::int64_t kWindowMs = 30000;
  // No record takes fewer bytes of a log: a KISS frame needs 260 positions
  // to hold a record, the other input forms write each byte as two digits.
  static constexpr std::uint64_t kLeastLogBytesPerRecord = 260;

  // Compares frames with the records of the store each Find is given.
  DuplicateMerger();
  // Compares frames with the records `frames` keeps, for a decode that keeps
  // no store.
  explicit DuplicateMerger(LoggedFrames& frames);
  ~DuplicateMerger();
  DuplicateMerger(const DuplicateMerger&) = delete;
  DuplicateMerger& operator=(const DuplicateMerger&) = delete;

  // Makes room up front for the records of `bytes` bytes of logs, so that
  // the index is not rebuilt while they are decoded. Before any Remember.
  void ExpectLogBytes(std::uint64_t bytes);
  // The hash the index knows `frame` by; a frame that carries it in
  // wholeHash is not hashed again.
  static std::uint64_t FrameHash(const Frame& frame);
  // Hashes `frame` and asks for its first slot in the index, for a Find of
  // it after some other work: the slot is a random place in a large table.
  // A frame that carries its hash had its slot asked for with Prefetch.
  void Fetch(const Frame& frame);
  // Asks for the first slot of a frame with this FrameHash, one to come
  // several frames later.
  void Prefetch(std::uint64_t hash) const { __builtin_prefetch(&slots_[HomeOf(hash)]); }
  // The record that `frame`, stamped `utc` (a record's time stamp text),
  // repeats; 0 when it repeats none. With a store, of its records; without,
  // of those remembered.
  std::int64_t Find(const Records& records, const Frame& frame, std::string_view utc);
  std::int64_t Find(const Frame& frame, std::string_view utc);
  // `record` was just stored in the records Find is given from `frame`, with
  // the time stamp it was found with. Records are remembered in the order of
  // their numbers, as a decode stores them; the frame's bytes are as they
  // were at a Find of it just before, if any.
  void Remember(const Frame& frame, std::int64_t record);
  // Without a store: `record` was just accepted from `frame`, stamped `utc`.
  // `fromKiss`: the frame was read by the KISS reader of the input begun
  // last, which can read it again at its offset.
  void Remember(const Frame& frame, std::int64_t record, std::string_view utc, bool fromKiss);
  // Without a store: the frames remembered next come from the input `name`.
  void BeginInput(std::string_view name);

 private:
  // What tells a frame apart beyond its stored positions.
  struct Whole {
    FrameBytes stored;
    std::int64_t length;
    std::uint64_t beyondHash;
    static Whole Of(const Frame& frame) { return {frame.bytes, frame.length, frame.beyondHash}; }
    bool StoresAll() const { return static_cast<std::int64_t>(stored.size()) == length && beyondHash == 0; }
    bool Same(const Whole& other) const {
      return length == other.length && beyondHash == other.beyondHash &&
             std::equal(stored.begin(), stored.end(), other.stored.begin(), other.stored.end());
    }
  };
  struct Rest {  // of a record whose frame does not store all its positions
    std::int64_t length;
    std::uint64_t beyondHash;
  };
  static constexpr std::int64_t kNoTime = LoggedFrames::kNoTime;
  // Time stamps repeat for many frames: each is read once.
  struct TimeOfText {
    std::string text;
    std::int64_t ms = kNoTime;  // of "", which holds no time
    std::int64_t Of(std::string_view utc);
  };
  struct Unmap {
    std::size_t bytes;
    void operator()(std::uint32_t* slots) const;
  };
  struct Waiting {  // remembered while the table was full
    std::uint64_t hash;
    std::int64_t record;
  };

  // What Find compares with: the records of a store, or those logged.
  class InStore;
  class InLogs;

  template <class Remembered>
  std::int64_t FindIn(Remembered& remembered, const Frame& frame, std::string_view utc);
  void RememberHash(const Frame& frame, std::int64_t record);
  // The hash of `frame`, kept for the Find and Remember of it that follow.
  std::uint64_t HashOf(const Whole& frame);
  static std::uint64_t Hash(const Whole& frame);
  // The whole of `record` as `view` of it holds it.
  Whole StoredWhole(const TelemetryRecord& view, std::int64_t record) const;
  std::size_t HomeOf(std::uint64_t hash) const;
  std::uint32_t SlotOf(std::uint64_t hash, std::int64_t record) const;
  std::int64_t RecordIn(std::uint32_t slot) const;
  bool Fits(std::int64_t record) const;
  void Place(std::uint64_t hash, std::int64_t record);
  // A table for `capacity` records and records numbered up to `lastRecord`,
  // empty.
  void MakeTable(std::size_t capacity, std::int64_t lastRecord);
  // A larger table, with the records placed so far hashed again from their
  // frames and those that waited placed after them.
  template <class Remembered>
  void Grow(Remembered& remembered);

  // A slot holds 0 (empty), or a record's number counted from firstRecord_
  // in its low recordBits_ bits and some bits of its frame's hash (the tag)
  // in the others: most slots of other frames are passed over without
  // reading the store. A frame's first slot to try is given by the top half
  // of its hash, its tag by the bottom. The slots do not keep enough of the
  // hash to place them again: a larger table hashes the stored frames anew,
  // at the next Find.
  std::unique_ptr<std::uint32_t[], Unmap> slots_;
  std::size_t slotCount_ = 0;
  std::size_t capacity_ = 0;  // records the table takes: at most 85 % of its slots
  int recordBits_ = 0;
  std::size_t used_ = 0;
  std::int64_t firstRecord_ = 0;  // the first record remembered, 0 before
  std::int64_t lastRecord_ = 0;
  // The records in the table, as runs of consecutive numbers.
  std::vector<std::pair<std::int64_t, std::int64_t>> placed_;
  std::vector<Waiting> waiting_;
  bool fetched_ = false;  // found_ is of the frame of a Fetch, for the Find that follows
  struct LookedFor {  // the frame of the last Find, until the next Remember
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    std::int64_t length = 0;
    std::uint64_t beyondHash = 0, hash = 0;
  } found_;
  std::unordered_map<std::int64_t, Rest> rests_;  // frames longer than the store keeps: rare
  LoggedFrames* logged_ = nullptr;  // without a store
  TimeOfText frameTime_, recordTime_;
};

}  // namespace corvane
