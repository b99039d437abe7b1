// The table export and the stations' text: duplicates of one station are
// named once and unknown stations not at all; texts with a comma are quoted;
// a record without a readable time stamp has an empty time; values read back
// exactly and are empty where not finite.
#include "table_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <sstream>

#include "csv_fields.h"
#include "record_stations.h"

namespace corvane {
namespace {


TEST(TableExport, RecordsWithTheirTimeFileStationsAndExactValues) {
  Records records;
  const std::vector<std::uint8_t> frame(259, 0);
  std::array<double, kChannelSlots> first{}, second{};
  first[7] = 0.1 + 0.2;  // 0.30000000000000004: two decimals would lose it
  first[1] = 4294967295.0;
  second[7] = std::numeric_limits<double>::quiet_NaN();
  second[8] = -std::numeric_limits<double>::infinity();

  records.BeginFile("/logs/day,1.kss");
  records.SetStation("QA2G");
  records.SetUtc("2015-06-09 18:47:22.123 UTC");
  records.Append(frame, first);
  records.BeginFile("/logs/b.kss");  // the same frame heard again
  for (const char* station : {"KO04", "QA2G", ""}) {
    records.SetStation(station);
    records.NoteOrigin(1);
  }
  records.SetUtc("no time stamp");
  records.Append(frame, second);

  EXPECT_EQ(StationsText(records, 1), "QA2G, KO04");
  EXPECT_EQ(HeardByText(records, 1), "heard by QA2G, KO04");
  EXPECT_EQ(HeardByText(records, 2), "");

  std::ostringstream out;
  ASSERT_TRUE(WriteTable(out, records, records.RecordCount()));
  std::istringstream lines(out.str());
  std::string header, one, two, rest;
  ASSERT_TRUE(std::getline(lines, header) && std::getline(lines, one) && std::getline(lines, two));
  EXPECT_FALSE(std::getline(lines, rest));
  const std::vector<std::string> names = test::CommaSeparatedFields(header);
  const auto column = [&](const std::string& name) {
    return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
  };
  ASSERT_LT(column("Atmel_Curr"), names.size());
  EXPECT_EQ(std::count(names.begin(), names.end(), ""), 0) << header;

  const std::vector<std::string> a = test::CommaSeparatedFields(one), b = test::CommaSeparatedFields(two);
  ASSERT_EQ(a.size(), names.size()) << one;
  ASSERT_EQ(b.size(), names.size()) << two;
  EXPECT_EQ(std::vector<std::string>(a.begin(), a.begin() + 4),
            (std::vector<std::string>{"1", "2015-06-09T18:47:22.123Z", "/logs/day,1.kss", "QA2G, KO04"}));
  EXPECT_EQ(one.substr(0, one.find("QA2G")), "1,2015-06-09T18:47:22.123Z,\"/logs/day,1.kss\",\"");
  EXPECT_EQ(a[column("UserTime")], "4294967295");
  EXPECT_EQ(std::stod(a[column("Atmel_Volt")]), 0.1 + 0.2);
  EXPECT_EQ(std::vector<std::string>(b.begin(), b.begin() + 4), (std::vector<std::string>{"2", "", "/logs/b.kss", ""}));
  EXPECT_EQ(b[column("Atmel_Volt")], "");
  EXPECT_EQ(b[column("Atmel_Curr")], "");
  EXPECT_EQ(b[column("UserTime")], "0");
}

}  // namespace
}  // namespace corvane
