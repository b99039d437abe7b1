// What an Open keeps beside the records: the chart collected while the
// records are stored, and the hex log whose record lines are written when it
// is read.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "channel_table.h"
#include "chart/chart_series.h"
#include "chart/column_bars.h"
#include "chart/series_collector.h"
#include "open/hex_log.h"
#include "records.h"

namespace corvane::ui::test {
namespace {

constexpr int kChannel = 33;

// Appends records whose channel 33 holds `first`, `first` + 1, ... (every
// seventh not a number) and whose frames differ by the byte `tag`.
void AppendRecords(Records& records, int first, int count, std::uint8_t tag = 0) {
  std::vector<std::uint8_t> frame(260, 0);
  frame[40] = tag;
  std::array<double, kChannelSlots> values{};
  for (int i = first; i < first + count; ++i) {
    frame[41] = static_cast<std::uint8_t>(i);
    values[kChannel] = i % 7 == 0 ? std::numeric_limits<double>::quiet_NaN() : static_cast<double>(i);
    records.Append(frame, values);
  }
}

// Both forms compared point by point, NaN equal to NaN.
void ExpectSameSeries(const ChartSeries& got, const ChartSeries& want) {
  ASSERT_EQ(got.count, want.count);
  ASSERT_EQ(got.bars, want.bars);
  EXPECT_EQ(got.channel, want.channel);
  const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
  ASSERT_EQ(got.barData.size(), want.barData.size());
  for (qsizetype i = 0; i < got.barData.size(); ++i) {
    EXPECT_EQ(got.barData[i].key, want.barData[i].key) << i;
    EXPECT_TRUE(same(got.barData[i].value, want.barData[i].value)) << i;
  }
  ASSERT_EQ(got.lineData.size(), want.lineData.size());
  for (qsizetype i = 0; i < got.lineData.size(); ++i) {
    EXPECT_EQ(got.lineData[i].key, want.lineData[i].key) << i;
    EXPECT_TRUE(same(got.lineData[i].value, want.lineData[i].value)) << i;
  }
  ASSERT_EQ(got.blocks.size(), want.blocks.size());
  for (std::size_t i = 0; i < got.blocks.size(); ++i) {
    EXPECT_EQ(got.blocks[i].low, want.blocks[i].low) << i;
    EXPECT_EQ(got.blocks[i].high, want.blocks[i].high) << i;
  }
  EXPECT_EQ(got.low, want.low);
  EXPECT_EQ(got.high, want.high);
}

// Two files' ends: the chart handed over at each is the one made from the
// store, whether the collector caught up with every record in the form
// asked for, was asked for the other form, or missed the last record's
// step; and the first file's chart stays as it was while collecting goes on.
TEST(SeriesCollector, HandsOverTheChartTheStoreGives) {
  const struct {
    const char* what;
    bool collectedBars;
    bool askedBars;
    std::int64_t missed;  // a record whose step the collector does not hear, 0 for none
  } cases[] = {
      {"bars", true, true, 0},
      {"line", false, false, 0},
      {"bars asked of a line", false, true, 0},
      {"line asked of bars", true, false, 0},
      {"the last record missed", true, true, 800},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Records records;
    SeriesCollector collector(kChannel, c.collectedBars);
    const auto decode = [&](int first, int count) {
      for (int i = 0; i < count; ++i) {
        AppendRecords(records, first + i, 1);
        const std::int64_t number = records.RecordCount();
        if (number != c.missed) collector.CatchUp(records, number);
      }
    };
    decode(1, 300);  // past a block of bars
    const std::shared_ptr<const ChartSeries> first = collector.SeriesUpTo(records, 300, c.askedBars);
    ExpectSameSeries(*first, MakeChartSeries(records, 300, kChannel, c.askedBars));
    decode(301, 500);
    ExpectSameSeries(*collector.SeriesUpTo(records, 800, c.askedBars), MakeChartSeries(records, 800, kChannel, c.askedBars));
    ExpectSameSeries(*first, MakeChartSeries(records, 300, kChannel, c.askedBars));
  }
}

// Caught up in uneven steps (none, one record, past a block of bars, the
// rest), the collector holds the chart the store gives, in either form, and
// hands it over as collected: the store handed over at the end holds other
// values, which a chart made again would show.
TEST(SeriesCollector, CatchesUpInStepsToTheChartTheStoreGives) {
  for (const bool bars : {true, false}) {
    SCOPED_TRACE(bars ? "bars" : "line");
    Records records;
    SeriesCollector collector(kChannel, bars);
    int stored = 0;
    for (const int step : {0, 1, 300, 0, 699}) {
      AppendRecords(records, stored + 1, step);
      stored += step;
      collector.CatchUp(records, stored);
    }
    Records other;
    AppendRecords(other, 5000, stored);
    ExpectSameSeries(*collector.SeriesUpTo(other, stored, bars), MakeChartSeries(records, stored, kChannel, bars));
  }
}

// Appends records of plain frames whose Batt0 Volt field (positions 167 and
// 168) holds `first`, `first` + 1, ...: their values are read from the frame.
void AppendFrames(Records& records, int first, int count) {
  std::vector<std::uint8_t> frame(260, 0x20);
  for (int i = first; i < first + count; ++i) {
    frame[166] = static_cast<std::uint8_t>(i >> 8);
    frame[167] = static_cast<std::uint8_t>(i);
    records.Append(frame);
  }
}

// Records heard one by one as they are stored, across pieces of heard
// values and blocks of bars: the chart is the one the store gives, and is
// handed over as heard (the store handed over at the end holds other
// values). A record not heard leaves those after it to be caught up with
// from the store.
TEST(SeriesCollector, HearsEachRecordAsItIsStored) {
  constexpr int kCount = 2500;
  const struct {
    const char* what;
    int channel;
    void (*append)(Records&, int, int);
    bool bars;
    std::int64_t missed;  // not heard, 0 for none
    double lowest;
  } cases[] = {
      {"values given, bars", kChannel, [](Records& r, int f, int n) { AppendRecords(r, f, n); }, true, 0, 1},
      {"values read from frames, line", kDefaultChartChannel, AppendFrames, false, 0, 1 / 6561.0281},
      {"values read from frames, bars, one missed", kDefaultChartChannel, AppendFrames, true, 1500, 1 / 6561.0281},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Records records;
    SeriesCollector collector(c.channel, c.bars);
    for (int i = 1; i <= kCount; ++i) {
      c.append(records, i, 1);
      if (i != c.missed) collector.Hear(records.At(i), i);
    }
    if (c.missed != 0) collector.CatchUp(records, kCount);
    Records other;
    c.append(other, 9000, kCount);
    const ChartSeries want = MakeChartSeries(records, kCount, c.channel, c.bars);
    ExpectSameSeries(*collector.SeriesUpTo(other, kCount, c.bars), want);
    EXPECT_EQ(want.low, c.lowest);
  }
}

// Points appended in pieces that cross blocks of bars, among them values
// that are no number or infinite: the keys count on, the
// blocks are those of the bars one by one, the range holds the finite values.
TEST(ChartSeries, PointsAppendedInPiecesAreThoseOfEveryBar) {
  std::vector<double> values;
  for (int i = 0; i < 700; ++i) values.push_back(std::sin(i) * i);
  values[255] = std::numeric_limits<double>::quiet_NaN();
  values[256] = std::numeric_limits<double>::infinity();
  values[600] = -std::numeric_limits<double>::infinity();
  for (const bool bars : {true, false}) {
    SCOPED_TRACE(bars ? "bars" : "line");
    ChartSeries want;
    want.channel = kChannel;
    want.bars = bars;
    want.count = static_cast<std::int64_t>(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      const double key = static_cast<double>(i + 1);
      if (bars) want.barData.append(QCPBarsData(key, values[i]));
      else want.lineData.append(QCPGraphData(key, values[i]));
      if (std::isfinite(values[i])) {
        want.low = std::min(want.low, values[i]);
        want.high = std::max(want.high, values[i]);
      }
    }
    if (bars) want.blocks = BarBlocks(want.barData);
    ChartSeries got;
    got.channel = kChannel;
    got.bars = bars;
    std::size_t at = 0;
    for (const std::size_t piece : {1, 254, 2, 300, 0, 143}) {
      AppendPoints(got, std::span(values).subspan(at, piece));
      at += piece;
    }
    ASSERT_EQ(at, values.size());
    ExpectSameSeries(got, want);
  }
}

TEST(HexLog, WritesRecordLinesFromTheStoreTheyWereLoggedWith) {
  auto first = std::make_shared<Records>();
  auto second = std::make_shared<Records>();
  AppendRecords(*first, 1, 3, 0xA1);
  AppendRecords(*second, 1, 3, 0xB2);  // the same positions, other bytes
  const std::vector<std::string> want = {first->At(2).HexDump(), first->At(3).HexDump(), "shown line",
                                         second->At(1).HexDump()};
  HexLog log;
  log.SetStore(first);
  log.AppendRecord(2);
  log.AppendRecord(3);
  log.Append("shown line");
  log.SetStore(second);
  first.reset();  // the first Open's store is let go
  log.AppendRecord(1);
  const auto& lines = log.Lines();
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), want);
}

TEST(HexLog, KeepsTheNewestLinesWrittenOrNot) {
  auto store = std::make_shared<Records>();
  AppendRecords(*store, 1, 1010);
  HexLog log;
  log.SetStore(store);
  for (std::int64_t n = 1; n <= 1005; ++n) {
    if (n == 500) (void)log.Lines();  // some lines written, later ones not yet
    log.AppendRecord(n);
  }
  log.Append("shown line");
  const auto& lines = log.Lines();
  ASSERT_EQ(lines.size(), HexLog::kMaxLines);
  EXPECT_EQ(lines.front(), store->At(7).HexDump());
  EXPECT_EQ(lines[HexLog::kMaxLines - 2], store->At(1005).HexDump());
  EXPECT_EQ(lines.back(), "shown line");
}

}  // namespace
}  // namespace corvane::ui::test
