#include "duplicate_merger.h"

#include <algorithm>
#include <functional>

#include "utc_time.h"

namespace corvane {

std::optional<std::int64_t> DuplicateMerger::TimeOf(std::string_view utc) {
  if (utc != cachedUtc_) {
    cachedUtc_.assign(utc);
    cachedMs_ = FindUtc(utc);
  }
  return cachedMs_;
}

std::uint64_t DuplicateMerger::Key(FrameBytes frame) {
  return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(frame.data()), frame.size()));
}

std::int64_t DuplicateMerger::Find(const Records& records, FrameBytes frame, std::string_view utc) {
  const auto found = seen_.find(Key(frame));
  if (found == seen_.end()) return 0;
  const std::optional<std::int64_t> ms = TimeOf(utc);
  for (const Seen& seen : found->second) {
    const bool near = !ms || !seen.ms || (*ms > *seen.ms ? *ms - *seen.ms : *seen.ms - *ms) <= kWindowMs;
    if (!near) continue;
    const FrameBytes stored = records.At(seen.record).Frame();
    if (std::equal(stored.begin(), stored.end(), frame.begin(), frame.end())) return seen.record;
  }
  return 0;
}

void DuplicateMerger::Remember(FrameBytes frame, std::string_view utc, std::int64_t record) {
  seen_[Key(frame)].push_back({record, TimeOf(utc)});
}

}  // namespace corvane
