/*
 * Scans the store for values outside their channel limits by copying each limited channel's values
 * for up to 1024 records into a column buffer and then checking them. ForEachLimitHit hands each
 * hit to a callback that can end the scan, and RecordLimitHits runs it over one record and
 * collects the hits. FindAnomalousRecords keeps only record numbers, OR-ing one flag per record
 * over the channels.
 */
#include "limit_scan.h"

#include <algorithm>

namespace corvane {

namespace {

// A block's columns stay in the processor's cache while they are compared.
constexpr std::int64_t kBlockRecords = 1024;

}  // namespace

bool ForEachLimitHit(const Records& records, const LimitSet& limits, std::int64_t first, std::int64_t last,
                     const std::function<bool(const LimitHit&)>& visit) {
  const std::vector<int>& channels = limits.Limited();
  // Record numbers start at 1, so a range wholly below 1 ends with first > last and gives no hits.
  first = std::max<std::int64_t>(first, 1);
  if (channels.empty() || first > last) return true;
  // The shown record alone needs no room for a whole block.
  const auto stride = static_cast<std::size_t>(std::min(kBlockRecords, last - first + 1));
  std::vector<double> columns(channels.size() * stride);
  for (std::int64_t start = first; start <= last; start += kBlockRecords) {
    // The last block may be short: first 1 and last 2500 give blocks of 1024, 1024 and 452
    // records.
    const auto length = static_cast<std::size_t>(std::min(kBlockRecords, last - start + 1));
    for (std::size_t k = 0; k < channels.size(); ++k)
      records.CopyChannel(channels[k], start, std::span<double>(columns.data() + k * stride, length));
    for (std::size_t i = 0; i < length; ++i) {
      for (std::size_t k = 0; k < channels.size(); ++k) {
        const double value = columns[k * stride + i];
        const LimitCheck check = CheckValue(limits.Of(channels[k]), value);
        if (check.level == LimitLevel::Within) continue;
        if (!visit({start + static_cast<std::int64_t>(i), channels[k], value, check})) return false;
      }
    }
  }
  return true;
}

std::vector<std::int64_t> FindAnomalousRecords(const Records& records, const LimitSet& limits, std::int64_t first,
                                               std::int64_t last, const std::atomic<bool>* stop) {
  std::vector<std::int64_t> found;
  std::vector<double> column(kBlockRecords);
  std::vector<std::uint8_t> out(kBlockRecords);
  for (std::int64_t start = std::max<std::int64_t>(first, 1); start <= last; start += kBlockRecords) {
    // The flag is read only before each block, so a block already started is finished before the
    // search stops.
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) break;
    const auto length = static_cast<std::size_t>(std::min(kBlockRecords, last - start + 1));
    std::fill_n(out.begin(), length, std::uint8_t{0});
    for (const int channel : limits.Limited()) {
      const ChannelLimits& channelLimits = limits.Of(channel);
      records.CopyChannel(channel, start, std::span<double>(column.data(), length));
      for (std::size_t i = 0; i < length; ++i)
        out[i] |= static_cast<std::uint8_t>(CheckValue(channelLimits, column[i]).level != LimitLevel::Within);
    }
    for (std::size_t i = 0; i < length; ++i)
      if (out[i] != 0) found.push_back(start + static_cast<std::int64_t>(i));
  }
  return found;
}

std::vector<LimitHit> RecordLimitHits(const Records& records, const LimitSet& limits, std::int64_t n) {
  std::vector<LimitHit> hits;
  ForEachLimitHit(records, limits, n, n, [&hits](const LimitHit& hit) {
    hits.push_back(hit);
    return true;
  });
  return hits;
}

}  // namespace corvane
