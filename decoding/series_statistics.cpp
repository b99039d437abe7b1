#include "series_statistics.h"

#include <cmath>

namespace corvane {

// Two passes: the mean first, then the squared deviations from it, which
// keeps the deviation exact for values far from zero (a sum of squares
// would lose it).
SeriesStatistics ComputeStatistics(std::span<const double> values) {
  SeriesStatistics s;
  double sum = 0;
  const auto n = static_cast<std::int64_t>(values.size());
  for (std::int64_t i = 0; i < n; ++i) {
    const double v = values[static_cast<std::size_t>(i)];
    if (!std::isfinite(v)) {
      ++s.nonFinite;
      continue;
    }
    if (s.count == 0 || v < s.minimum) {
      s.minimum = v;
      s.minimumAt = i;
    }
    if (s.count == 0 || v > s.maximum) {
      s.maximum = v;
      s.maximumAt = i;
    }
    sum += v;
    ++s.count;
  }
  if (s.count == 0) return s;
  s.mean = sum / static_cast<double>(s.count);
  double squares = 0;
  for (const double v : values) {
    if (!std::isfinite(v)) continue;
    const double d = v - s.mean;
    squares += d * d;
  }
  s.standardDeviation = std::sqrt(squares / static_cast<double>(s.count));
  return s;
}

}  // namespace corvane
