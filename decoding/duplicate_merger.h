// The choice to merge duplicate frames: when several stations (or several
// logs of one station) received the same transmission, a frame whose bytes
// equal those of a record of the same Open within kWindowMs of its time
// stamp becomes no new record; the earlier record notes where it was
// received again. Frames without a time stamp match identical bytes
// anywhere in the Open.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "byte_readers.h"
#include "records.h"

namespace corvane {

class DuplicateMerger {
 public:
  static constexpr std::int64_t kWindowMs = 30000;

  // The record that `frame`, stamped `utc` (a record's time stamp text),
  // repeats; 0 when it repeats none.
  std::int64_t Find(const Records& records, FrameBytes frame, std::string_view utc);
  // `record` was just stored from `frame` stamped `utc`.
  void Remember(FrameBytes frame, std::string_view utc, std::int64_t record);

 private:
  struct Seen {
    std::int64_t record;
    std::optional<std::int64_t> ms;
  };
  std::optional<std::int64_t> TimeOf(std::string_view utc);
  static std::uint64_t Key(FrameBytes frame);

  std::unordered_map<std::uint64_t, std::vector<Seen>> seen_;
  std::string cachedUtc_;  // time stamps repeat for many frames: read each once
  std::optional<std::int64_t> cachedMs_;
};

}  // namespace corvane
