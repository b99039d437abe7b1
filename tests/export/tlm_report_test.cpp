#include "tlm_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export_fixture.h"

namespace corvane {
namespace {

// The report split at its CR LF line ends; fails when a line lacks one.
std::vector<std::string> ReportLines(const std::string& report) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < report.size()) {
    const std::size_t end = report.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "a line without CR LF: " << report.substr(start);
      break;
    }
    lines.push_back(report.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

constexpr std::size_t kHeadLines = 3;  // title, rule, empty line

TEST(TlmReport, WritesTheShownRecordTwoChannelsToALine) {
  Records records;
  test::FillFixtureStore(records);
  const std::vector<std::string> lines = ReportLines(TlmReport(RecordTexts(records.At(1), ',')));

  ASSERT_EQ(lines.size(), kHeadLines + 51);
  EXPECT_EQ(lines[0], kTlmTitle);
  EXPECT_EQ(lines[1], std::string(55, '='));
  EXPECT_EQ(lines[2], "");
  for (std::size_t i = kHeadLines; i < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 106u) << lines[i];

  struct Case {
    int firstChannel;  // the pair (firstChannel, firstChannel + 1)
    const char* line;
  };
  const Case cases[] = {
      {0, "RTC                             0         s          |  UserTime                        4294967295        "},
      {32, "Power8                          0,00      mA         |  Batt0 Volt                      -0,50     V       "},
      {52, "Sun #1 X                        1000000,00deg        |  Sun #1 Y                        0,00      deg     "},
      {76, "Torq Curr Z                     0         A          |  Panel Switch                    255               "},
      // 78 to 87 have a value box but neither name nor unit.
      {86, "                                0                    |                                  0                 "},
      // 88 to 99 have nothing at all; the line keeps its columns.
      {88, "                                                     |                                                    "},
      {98, "                                                     |                                                    "},
      // Channel 102 ("Illum") is in no line.
      {100, "Az                              181,5     deg        |  El                              12        deg     "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(lines[kHeadLines + static_cast<std::size_t>(c.firstChannel / 2)], c.line) << "pair " << c.firstChannel;
}

TEST(TlmReport, LongPiecesPushTheirLineAndEmptyValuesKeepTheirColumns) {
  // The captions alone, as after an Open that showed no record.
  GridTexts grid = CaptionTexts();
  grid[8].name = "Atmel processor supply current, averaged";  // 40 characters
  const std::vector<std::string> lines = ReportLines(TlmReport(grid));
  ASSERT_EQ(lines.size(), kHeadLines + 51);

  EXPECT_EQ(lines[kHeadLines + 0],
            "RTC                                       s          |  UserTime                                          ");
  EXPECT_EQ(lines[kHeadLines + 4],
            "Atmel processor supply current, averaged          A          |  daughter_aPwrBusV                         V       ");
  EXPECT_EQ(lines[kHeadLines + 4].size(), 106u + 8u);
  EXPECT_EQ(lines[kHeadLines + 5].size(), 106u);  // only its own line moves
}

}  // namespace
}  // namespace corvane
