#include "two_decimal_fields.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "value_text.h"

namespace corvane {
namespace {

class TwoDecimalFields : public testing::TestWithParam<FieldsPath> {
 protected:
  void SetUp() override {
    if (!ProcessorRuns(GetParam())) GTEST_SKIP() << "this processor cannot run this path";
  }
};

// Nothing when `path` writes every value's TwoDecimalsText followed by
// `end` after what the output held; otherwise the first value it got wrong.
std::string Mismatch(const std::vector<double>& values, char separator, char end, FieldsPath path) {
  const std::string before = "<";
  std::string text = before;
  AppendTwoDecimalFields(text, values, separator, end, path);
  std::size_t at = before.size();
  for (const double value : values) {
    const std::string want = TwoDecimalsText(value, separator) + end;
    if (text.compare(at, want.size(), want) != 0) {
      std::ostringstream message;
      message << std::hexfloat << value << ": \"" << text.substr(at, want.size()) << "\", not \"" << want << '"';
      return message.str();
    }
    at += want.size();
  }
  if (!text.starts_with(before)) return "the text before was changed";
  return at == text.size() ? "" : "more text than values";
}

// Values of every kind the quick ways treat apart, in lanes of every place.
std::vector<double> MixedValues() {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  std::vector<double> values = {
      0.0, -0.0, 0.125, -0.125, 2.675, 1.005, -0.004, -0.005, 0.005, 1.015, 0.575, -2.325,
      std::nextafter(0.125, 0.0), std::nextafter(0.125, 1.0), 2.5e-324, -2.5e-324,
      std::numeric_limits<double>::min(),
      999999.99, 999999.994, 999999.995, -999999.995, 1e6, 999999.995 - 1e-10, 1e7, 4294967295.0, 1e20, -1e20,
      std::nextafter(999999.995, 0.0), std::nextafter(999999.995, 2e6), 0x1p53 / 100, 1e300,
      std::numeric_limits<double>::max(), std::nan(""), kInf, -kInf, 3.14159, -123, 181.5, 12, 45, 0.01, 0.1,
      9.995, 99.995, 999.995, 9999.995, 99999.995, 0.095, 0.995,
  };
  // Ties k/200 and their neighbours, channel-like values and any bit
  // pattern, from a fixed seed.
  std::mt19937_64 random(20261213);
  std::uniform_int_distribution<std::int64_t> tieIndex(-40'000'000, 40'000'000);
  for (int i = 0; i < 3000; ++i) {
    const double tie = static_cast<double>(tieIndex(random) / 2 * 2 + 1) / 200;
    values.insert(values.end(), {tie, std::nextafter(tie, -INFINITY), std::nextafter(tie, INFINITY)});
  }
  std::uniform_real_distribution<double> channel(-2e6, 2e6);
  for (int i = 0; i < 3000; ++i) values.push_back(channel(random) / (i % 4 == 0 ? 1000 : 1));
  for (int i = 0; i < 3000; ++i) values.push_back(std::bit_cast<double>(random()));
  return values;
}

TEST_P(TwoDecimalFields, WritesTheTwoDecimalTextOfEachValue) {
  const std::vector<double> mixed = MixedValues();
  const std::vector<std::vector<double>> rows = {
      mixed,
      {},
      {-0.5},
      {1.005, 1e20, 0.125},  // a long text between short ones, fewer than four
      std::vector<double>(mixed.begin(), mixed.begin() + 103),  // a CSV line
  };
  for (const std::vector<double>& row : rows) {
    SCOPED_TRACE(testing::Message() << row.size() << " values");
    EXPECT_EQ(Mismatch(row, '.', ';', GetParam()), "");
    EXPECT_EQ(Mismatch(row, ',', '\t', GetParam()), "");
  }
}

TEST_P(TwoDecimalFields, LinesAfterLinesKeepOnlyTheTextsOfUnchangedValues) {
  // Texts of a line are kept for the next where its values repeat: a
  // change in one value of four, another separator or field end, lines of
  // other lengths and a line like an earlier but one must all still come
  // out right.
  std::vector<double> line(103, 0.0);
  for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<double>(i) / 16 - 3;
  std::vector<double> changed = line;
  changed[41] = 1.005;
  changed[102] = -0.0;
  const std::vector<double> shorter(line.begin(), line.begin() + 37);
  std::vector<double> longer = line;
  longer.insert(longer.end(), line.begin(), line.end());
  struct Step {
    const std::vector<double>* values;
    char separator;
    char end;
  };
  const Step steps[] = {
      {&line, '.', ';'},    {&line, '.', ';'},    {&changed, '.', ';'}, {&line, '.', ';'},
      {&line, ',', ';'},    {&line, ',', '\t'},   {&shorter, ',', '\t'}, {&line, ',', '\t'},
      {&longer, ',', '\t'}, {&changed, ',', '\t'}, {&line, '.', ';'},
  };
  int number = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << "step " << number++);
    EXPECT_EQ(Mismatch(*step.values, step.separator, step.end, GetParam()), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, TwoDecimalFields,
                         testing::Values(FieldsPath::OneAtATime, FieldsPath::Avx2Fma, FieldsPath::Avx512),
                         [](const testing::TestParamInfo<FieldsPath>& path) {
                           switch (path.param) {
                             case FieldsPath::OneAtATime: return std::string("OneAtATime");
                             case FieldsPath::Avx2Fma: return std::string("Avx2Fma");
                             case FieldsPath::Avx512: return std::string("Avx512");
                           }
                           return std::string("Unknown");
                         });

}  // namespace
}  // namespace corvane
