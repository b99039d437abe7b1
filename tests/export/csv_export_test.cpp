#include "csv_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "export_fixture.h"

namespace corvane {
namespace {

// Ten fields to a source line; the comment gives the first channel index.
const std::string kHeader =
    "RTC;UserTime;SystemTime;Processes;Processes_Running;Processes_Blocked;Uplink_RX_Counter;Atmel_Volt;"
    "Atmel_Curr;daughter_aPwrBusV;"  // 0
    "daughter_aPwrCurr;daughter_aTemp;daughter_bPwrBusV;daughter_bPwrCurr;daughter_bTemp;fiveV_plPwrBusV;"
    "fiveV_plPwrCurr;threeV_plPwrBusV;threeV_plPwrCurr;SP1 Temp;"  // 10
    "SP2 Temp;SP3 Temp;SP4 Temp;SP5 Temp;Power0 in;Power1 out;Power2 in;Power3 out;Power4 in;Power5 out;"  // 20
    "Power6 in;Power7 out;Power8;Batt0 Volt;Batt0 Curr;Batt1 Volt;Batt1 Curr;Batt2 Volt;Batt2 Curr;Batt3 Volt;"  // 30
    "Batt3 Curr;Batt4 Volt;Batt4 Curr;Batt5 Volt;Batt5 Curr;Batt6 Volt;Batt6 Curr;Batt7 Volt;Batt7 Curr;Gyro #1;"  // 40
    "Gyro #2;Gyro #3;Sun #1 X;Sun #1 Y;Sun #2 X;Sun #2 Y;Sun #3 X;Sun #3 Y;Sun #4 X;Sun #4 Y;"  // 50
    "Sun #5 X;Sun #5 Y;Mag #1 X;Mag #1 Y;Mag #1 Z;Mag #2 X;Mag #2 Y;Mag #2 Z;Mag #3 X;Mag #3 Y;"  // 60
    "Mag #3 Z;Mag #4 X;Mag #4 Y;Mag #4 Z;Torq Curr X;Torq Curr Y;Torq Curr Z;Panel Switch;;;"  // 70
    ";;;;;;;;;;"  // 80
    ";;;;;;;;;;"  // 90
    "Az;El;Illum;\r\n";  // 100

// The fixture's first record, written with "," as decimal separator.
const std::string kFirstRecord =
    "0,00;4294967295,00;0,00;0,00;0,00;0,00;0,00;3,14;0,00;0,00;"  // 0
    "0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,13;"  // 10
    "0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;"  // 20
    "0,00;0,00;0,00;-0,50;0,00;0,00;0,00;0,00;0,00;0,00;"  // 30
    "0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;"  // 40
    "0,00;0,00;1000000,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;"  // 50
    "0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;"  // 60
    "0,00;0,00;0,00;0,00;0,00;0,00;0,00;255,00;0,00;0,00;"  // 70
    "0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;"  // 80
    "0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;"  // 90
    "181,50;12,00;45,00;\r\n";  // 100

// The second record shows how NaN, Inf and -Inf are written.
const std::string kSecondRecord =
    "0,00;0,00;0,00;0,00;0,00;0,00;0,00;NaN;Inf;-Inf;"  // 0
    "0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;"  // 10
    "0,00;0,00;0,00;0,00;-1,00;0,00;0,00;0,00;0,00;0,00;"  // 20
    "0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;"  // 30
    "0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;"  // 40
    "0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;"  // 50
    "0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;"  // 60
    "0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;"  // 70
    "0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;"  // 80
    "0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;"  // 90
    "0,00;0,00;0,00;\r\n";  // 100

std::string CsvOf(const Records& records) {
  std::ostringstream out;
  WriteCsv(out, records, ',');
  return out.str();
}

TEST(Csv, WritesHeaderAndOneLinePerRecordByteForByte) {
  // Guards the expected texts themselves: 103 fields, each ended by ";".
  for (const std::string* line : {&kHeader, &kFirstRecord, &kSecondRecord}) {
    // Guards the expected texts themselves: one ";" for each of the kChannelSlots fields.
    EXPECT_EQ(std::count(line->begin(), line->end(), ';'), kChannelSlots);
    EXPECT_TRUE(line->ends_with(";\r\n"));
  }

  Records empty;
  // An empty store still gets the header line.
  EXPECT_EQ(CsvOf(empty), kHeader);

  Records records;
  test::FillFixtureStore(records);
  EXPECT_EQ(CsvOf(records), kHeader + kFirstRecord + kSecondRecord);
}

TEST(Csv, KeepsEveryLineAcrossWriteBlocks) {
  // About 4 MB, so the lines cross several of the blocks the writer collects;
  // every record differs, so a lost or repeated line shows.
  Records records;
  const std::vector<std::uint8_t> frame(259, 0);
  test::Values values{};
  std::string expected = CsvHeaderLine() + "\r\n";
  for (int n = 1; n <= 5000; ++n) {
    // Every value of record n is n + 0.25, so each line differs from the others.
    values.fill(n + 0.25);
    records.Append(frame, values);
    // Records are numbered from 1.
    expected += CsvDataLine(records.At(n), '.') + "\r\n";
  }
  std::ostringstream out;
  WriteCsv(out, records, '.');
  ASSERT_EQ(out.str().size(), expected.size());
  EXPECT_TRUE(out.str() == expected);  // not EXPECT_EQ: a 4 MB diff helps no one
}

TEST(Csv, ProgressComesInStepsUpToTheCountGivenAndMayAbandonTheWrite) {
  Records records;
  const std::vector<std::uint8_t> frame(259, 0);
  test::Values values{};
  for (int n = 1; n <= 10000; ++n) {
    values.fill(n + 0.25);
    records.Append(frame, values);
  }
  // Records stored after the count was taken are not part of the file.
  constexpr std::int64_t kCount = 9000;
  std::string expected = CsvHeaderLine() + "\r\n";
  for (int n = 1; n <= kCount; ++n) expected += CsvDataLine(records.At(n), '.') + "\r\n";

  std::vector<std::pair<std::int64_t, std::int64_t>> steps;
  std::ostringstream out;
  // Records each step and returns true so the write goes on.
  const auto note = [&](std::int64_t done, std::int64_t total) {
    steps.emplace_back(done, total);
    return true;
  };
  EXPECT_TRUE(WriteCsv(out, records, '.', kCount, note));
  EXPECT_TRUE(out.str() == expected);
  ASSERT_GE(steps.size(), 2u);
  // At most 10 steps for 9000 records, so progress comes in blocks of records.
  EXPECT_LE(steps.size(), 10u) << "steps of a few thousand records, not one per record";
  // The last step reports the whole count, always against the count given and not the 10000
  // stored.
  EXPECT_EQ(steps.back(), std::make_pair(kCount, kCount));
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].second, kCount);
    if (i > 0) {
      EXPECT_GT(steps[i].first, steps[i - 1].first);
    }
  }

  std::ostringstream none;
  steps.clear();
  // A count of 0 writes only the header and reports one step, (0, 0).
  EXPECT_TRUE(WriteCsv(none, records, '.', 0, note));
  EXPECT_EQ(none.str(), CsvHeaderLine() + "\r\n");
  EXPECT_EQ(steps, (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 0}}));

  std::ostringstream abandoned;
  std::int64_t reached = 0;
  // A callback returning false stops the write, and WriteCsv then returns false.
  EXPECT_FALSE(WriteCsv(abandoned, records, '.', kCount, [&](std::int64_t done, std::int64_t) {
    reached = done;
    return false;
  }));
  // Stopping at the first step leaves done below the count.
  EXPECT_LT(reached, kCount) << "abandoned at the first step, not after the last record";
}

}  // namespace
}  // namespace corvane
