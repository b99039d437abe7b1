// Statistics of a run of channel values, as the chart shows them for the
// records in view. Values that are not finite (NaN, Inf, -Inf) are counted
// apart and left out of everything else, so that one broken frame does not
// turn the mean of a pass into NaN.
#pragma once

#include <cstdint>
#include <span>

namespace corvane {

struct SeriesStatistics {
  std::int64_t count = 0;      // finite values
  std::int64_t nonFinite = 0;  // NaN and infinite values, left out
  // The lowest and highest finite value and the index (into the span) of
  // their first occurrence; -1 when there is no finite value.
  double minimum = 0;
  std::int64_t minimumAt = -1;
  double maximum = 0;
  std::int64_t maximumAt = -1;
  double mean = 0;
  // Of the population: the root of the mean squared deviation from the
  // mean; 0 for a single value.
  double standardDeviation = 0;
};

SeriesStatistics ComputeStatistics(std::span<const double> values);

}  // namespace corvane
