// Statistics of the values in view: empty runs, a single value, values that
// are not finite, and known means and deviations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "series_statistics.h"

namespace corvane {
namespace {

// Values that are not finite, which the statistics leave out of count, extremes, mean and
// deviation.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(SeriesStatistics, Table) {
  const struct {
    const char* name;
    std::vector<double> values;
    std::int64_t count, nonFinite;
    double minimum;
    std::int64_t minimumAt;
    double maximum;
    std::int64_t maximumAt;
    // minimumAt and maximumAt are indexes into the whole input, non-finite values included, and
    // are -1 when no finite value exists.
    double mean, deviation;
  } cases[] = {
      {"empty", {}, 0, 0, 0, -1, 0, -1, 0, 0},
      {"one value", {3.5}, 1, 0, 3.5, 0, 3.5, 0, 3.5, 0},
      {"known mean and deviation", {2, 4, 4, 4, 5, 5, 7, 9}, 8, 0, 2, 0, 9, 7, 5, 2},
      {"first of equal extremes", {1, -1, 1, -1}, 4, 0, -1, 1, 1, 0, 0, 1},
      {"non-finite left out", {kNaN, 1, kInf, 3, -kInf}, 2, 3, 1, 1, 3, 3, 2, 1},
      {"nothing finite", {kNaN, kInf}, 0, 2, 0, -1, 0, -1, 0, 0},
      {"far from zero", {1e9 + 1, 1e9 + 3}, 2, 0, 1e9 + 1, 0, 1e9 + 3, 1, 1e9 + 2, 1},
  };
  // In the known case the squared deviations from the mean 5 sum to 32; 32 / 8 = 4 gives deviation
  // 2, so the division is by the count and not the count minus one. Equal extremes take the first
  // index: -1 first at 1, 1 first at 0. Values near 1e9 must still give mean 1e9 + 2 and deviation
  // 1 exactly.
  for (const auto& c : cases) {
    const SeriesStatistics s = ComputeStatistics(c.values);
    EXPECT_EQ(s.count, c.count) << c.name;
    EXPECT_EQ(s.nonFinite, c.nonFinite) << c.name;
    EXPECT_EQ(s.minimum, c.minimum) << c.name;
    EXPECT_EQ(s.minimumAt, c.minimumAt) << c.name;
    EXPECT_EQ(s.maximum, c.maximum) << c.name;
    EXPECT_EQ(s.maximumAt, c.maximumAt) << c.name;
    EXPECT_DOUBLE_EQ(s.mean, c.mean) << c.name;
    EXPECT_DOUBLE_EQ(s.standardDeviation, c.deviation) << c.name;
  }
}

}  // namespace
}  // namespace corvane
