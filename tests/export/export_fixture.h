// A small record store for the export tests: two records of one log file.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "records.h"

namespace corvane::test {

using Values = std::array<double, kChannelSlots>;

// Record 1: one value of every kind the exports must render; record 2: the
// non-finite values, a negative zero and a negative one.
inline void FillFixtureStore(Records& records) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const std::vector<std::uint8_t> frame(259, 0);
  Values first{};
  first[1] = 4294967295.0;  // the largest counter
  first[7] = 3.14159;
  first[19] = 0.125;  // an exact tie
  first[33] = -0.5;
  first[52] = 1e6;
  first[61] = -0.001;  // rounds to zero: no minus sign
  first[77] = 255;
  first[100] = 181.5;
  first[101] = 12;
  first[102] = 45;
  Values second{};
  second[7] = std::numeric_limits<double>::quiet_NaN();
  second[8] = kInf;
  second[9] = -kInf;
  second[10] = -0.0;
  second[24] = -1;

  records.BeginFile("/logs/day1.kss");
  records.SetUtc("2015-06-09 18:47:22.123 UTC");
  records.Append(frame, first);
  records.SetUtc("2015-06-09 18:47:32.456 UTC");
  records.Append(frame, second);
}

}  // namespace corvane::test
