// The window's index of anomalies: built on its job, extended as records
// arrive (a live session), and started afresh for other limits.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <array>
#include <memory>

#include "limits/anomaly_index.h"

namespace corvane::ui::test {
namespace {

constexpr int kBatt0Volt = 33;

// Appends records n = from..to, Batt0 Volt out of limits in every 7000th.
void Append(Records& records, std::int64_t from, std::int64_t to) {
  const std::array<std::uint8_t, 8> frame{};
  std::array<double, kChannelSlots> values{};
  for (std::int64_t n = from; n <= to; ++n) {
    values[kBatt0Volt] = n % 7000 == 0 ? 5 : 4;
    records.Append(frame, values);
  }
}

bool WaitUntilChecked(const AnomalyIndex& index, std::int64_t count) {
  return QTest::qWaitFor([&] { return index.Checked() == count; }, 10000);
}

TEST(AnomalyIndex, GrowsWithTheRecordsAndStartsAfreshForOtherLimits) {
  auto records = std::make_shared<Records>();
  records->BeginFile("live.kss");
  auto limits = std::make_shared<LimitSet>();
  limits->Set(kBatt0Volt, {3, 3.5, 4.2, 4.3});
  AnomalyIndex index;
  index.Reset(records, limits);

  Append(*records, 1, 20000);
  index.Extend(20000);
  Append(*records, 20001, 50000);  // arriving while the job looks
  index.Extend(50000);
  ASSERT_TRUE(WaitUntilChecked(index, 50000));
  const std::vector<std::int64_t> expected{7000, 14000, 21000, 28000, 35000, 42000, 49000};
  EXPECT_EQ(index.Anomalies(), expected);
  EXPECT_EQ(index.After(7000), 14000);
  EXPECT_EQ(index.Before(7000), std::nullopt);
  EXPECT_EQ(index.After(49000), std::nullopt);
  EXPECT_EQ(index.Before(49001), 49000);

  auto none = std::make_shared<LimitSet>();
  none->Set(kBatt0Volt, {0, 0, 10, 10});
  index.Reset(records, none);
  index.Extend(50000);
  ASSERT_TRUE(WaitUntilChecked(index, 50000));
  EXPECT_TRUE(index.Anomalies().empty());
}

}  // namespace
}  // namespace corvane::ui::test
