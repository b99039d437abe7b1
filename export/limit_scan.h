// Finding the values out of limits in the record store. The limited
// channels are read a column at a time in blocks of records (CopyChannel),
// never record by record, so millions of records take a fraction of a second.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "channel_limits.h"
#include "records.h"

namespace corvane {

struct LimitHit {
  std::int64_t record;
  int channel;
  double value;
  LimitCheck check;
};

// Calls `visit` for every value out of limits of the records first..last,
// record by record and within a record by channel index; `visit` gives
// whether to go on. Gives false when it was stopped.
bool ForEachLimitHit(const Records& records, const LimitSet& limits, std::int64_t first, std::int64_t last,
                     const std::function<bool(const LimitHit&)>& visit);

// The records among first..last with a value out of limits, ascending.
// `stop`, when given, is looked at between blocks; a stopped search gives
// what it found so far.
std::vector<std::int64_t> FindAnomalousRecords(const Records& records, const LimitSet& limits, std::int64_t first,
                                               std::int64_t last, const std::atomic<bool>* stop = nullptr);

// The values of record n out of limits, by channel index.
std::vector<LimitHit> RecordLimitHits(const Records& records, const LimitSet& limits, std::int64_t n);

}  // namespace corvane
