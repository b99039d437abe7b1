/*
 * Places records on the time axis. PlaceInTime parses each record's UTC stamp into seconds,
 * keeping keys in time order with a parallel vector of record positions, plus a lookup of each
 * record's key by position. TimeGraphData, RunsInTime and NearestRecord all read that placement,
 * so keys and positions must stay parallel and ascending.
 */
#include "chart/time_placement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "utc_time.h"

namespace corvane::ui {

TimePlacement PlaceInTime(const Records& records, std::int64_t count) {
  TimePlacement placement;
  // A negative count gives an empty placement.
  placement.keyOf.assign(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)),
                         std::numeric_limits<double>::quiet_NaN());
  placement.keys.reserve(placement.keyOf.size());
  placement.positions.reserve(placement.keyOf.size());
  // Records between two pointing records share one stored time stamp: it is
  // read once.
  const char* lastText = nullptr;
  std::optional<std::int64_t> lastMillis;
  for (std::int64_t n = 1; n <= count; ++n) {
    const std::string_view utc = records.At(n).Utc();
    // Stamps are compared by the address of their text, not its content, so a parse is skipped
    // only for records sharing one stored stamp. A stamp that fails to parse is remembered too,
    // and each record sharing it is left out.
    if (utc.data() != lastText) {
      lastText = utc.data();
      lastMillis = ParseUtcMilliseconds(utc);
    }
    if (!lastMillis) {
      ++placement.leftOut;
      continue;
    }
    // Milliseconds become seconds as a double: 1500 ms gives key 1.5.
    const double key = static_cast<double>(*lastMillis) / 1000.0;
    placement.keyOf[static_cast<std::size_t>(n - 1)] = key;
    placement.keys.push_back(key);
    placement.positions.push_back(n);
  }
  // Logs are decoded in name order, which is mostly time order; sort only
  // when it is not, keeping records of equal time in record order.
  if (!std::is_sorted(placement.keys.begin(), placement.keys.end())) {
    // Indices are sorted instead of the keys, so each position is moved together with its key. The
    // stable sort keeps records of equal time in record order.
    std::vector<std::size_t> order(placement.keys.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return placement.keys[a] < placement.keys[b]; });
    std::vector<double> keys(order.size());
    std::vector<std::int64_t> positions(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
      keys[i] = placement.keys[order[i]];
      positions[i] = placement.positions[order[i]];
    }
    placement.keys = std::move(keys);
    placement.positions = std::move(positions);
  }
  return placement;
}

QVector<QCPGraphData> TimeGraphData(const Records& records, const TimePlacement& placement, int channel,
                                    double& low, double& high) {
  low = std::numeric_limits<double>::infinity();
  high = -low;
  // values is indexed by record position minus one, the same indexing as keyOf.
  std::vector<double> values(placement.keyOf.size());
  records.CopyChannel(channel, 1, values);
  QVector<QCPGraphData> points;
  // Room is reserved for the points plus about one gap marker per 64 points.
  points.reserve(static_cast<qsizetype>(placement.keys.size() + placement.keys.size() / 64 + 1));
  for (std::size_t i = 0; i < placement.keys.size(); ++i) {
    const double key = placement.keys[i];
    // Keys 100 and 500 are 400 s apart, more than 300, so a NaN point at 300 goes between them and
    // the line breaks there.
    if (i > 0 && key - placement.keys[i - 1] > kPassGapSeconds)
      points.append(QCPGraphData((key + placement.keys[i - 1]) / 2, std::numeric_limits<double>::quiet_NaN()));
    const double value = values[static_cast<std::size_t>(placement.positions[i] - 1)];
    if (std::isfinite(value)) {
      low = std::min(low, value);
      high = std::max(high, value);
    }
    // A line cannot be drawn through an infinite value; it breaks there.
    points.append(QCPGraphData(key, std::isfinite(value) ? value : std::numeric_limits<double>::quiet_NaN()));
  }
  return points;
}

std::vector<PositionRange> RunsInTime(const TimePlacement& placement, double from, double to) {
  std::vector<PositionRange> runs;
  // lower_bound and upper_bound select keys within [from, to]. Positions next in record order are
  // merged, so positions 4, 5, 6, 9 give runs 4..6 and 9..9.
  const auto begin = std::lower_bound(placement.keys.begin(), placement.keys.end(), from);
  const auto end = std::upper_bound(begin, placement.keys.end(), to);
  for (auto it = begin; it != end; ++it) {
    const std::int64_t position = placement.positions[static_cast<std::size_t>(it - placement.keys.begin())];
    if (!runs.empty() && runs.back().last + 1 == position)
      runs.back().last = position;
    else
      runs.push_back({position, position});
  }
  return runs;
}

std::int64_t NearestRecord(const TimePlacement& placement, double key) {
  if (placement.keys.empty()) return 0;
  auto it = std::lower_bound(placement.keys.begin(), placement.keys.end(), key);
  // The earlier key is taken only when strictly closer, so ties go to the later key. With keys 10
  // and 20, key 15 gives the record at 20, and a key past the last gives the last record.
  if (it == placement.keys.end() || (it != placement.keys.begin() && key - *(it - 1) < *it - key)) --it;
  return placement.positions[static_cast<std::size_t>(it - placement.keys.begin())];
}

}  // namespace corvane::ui
