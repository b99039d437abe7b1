// Reading the pointing records' time stamps for the chart's time axis.
#include <gtest/gtest.h>

#include <optional>

#include "utc_time.h"

namespace corvane {
namespace {

TEST(UtcTime, Table) {
  constexpr std::int64_t kDay = 86'400'000;
  const struct {
    const char* text;
    std::optional<std::int64_t> millis;
  } cases[] = {
      {" 1970-01-01 00:00:00.000 UTC", 0},
      {" 1970-01-02 00:00:01.250 UTC;", kDay + 1250},
      {"2015-06-09 18:01:22.123 UTC", 1433872882123},
      {" 2016-02-29 23:59:59.999 UTC", 1456790399999},  // a leap day
      {"2015-06-09 18:01:22 UTC", 1433872882000},       // no fraction
      {"2015-06-09 18:01:22.12345 UTC", 1433872882123},  // digits past milliseconds
      {"", std::nullopt},
      {"no time stamp", std::nullopt},
      {" 2015-06-09 18:01:22.123", std::nullopt},      // no "UTC"
      {" 2015-6-09 18:01:22.123 UTC", std::nullopt},   // one-digit month
      {" 2015-06-09T18:01:22.123 UTC", std::nullopt},
      {" 2015-06-09 18:01:22. UTC", std::nullopt},
      {" 2015-13-09 18:01:22.123 UTC", std::nullopt},
      {" 2015-06-31 18:01:22.123 UTC", std::nullopt},
      {" 2015-02-29 18:01:22.123 UTC", std::nullopt},  // no leap year
      {" 2015-06-09 24:00:00.000 UTC", std::nullopt},
      {" 2015-06-09 18:60:00.000 UTC", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseUtcMilliseconds(c.text), c.millis) << '"' << c.text << '"';
}

}  // namespace
}  // namespace corvane
