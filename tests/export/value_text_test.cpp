#include "value_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvane {
namespace {

struct TextCase {
  double value;
  const char* whole;
  const char* twoDecimals;
  const char* general;
};

TEST(ValueText, ThreeFormsOfCommonValues) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const TextCase cases[] = {
      {12.5, "12", "12.50", "12.5"},
      {3.14159, "3", "3.14", "3.14159"},
      {-0.5, "0", "-0.50", "-0.5"},
      {2.5, "2", "2.50", "2.5"},
      {3.5, "4", "3.50", "3.5"},
      {-2.5, "-2", "-2.50", "-2.5"},
      {1e6, "1000000", "1000000.00", "1000000"},
      {181.5, "182", "181.50", "181.5"},
      {90, "90", "90.00", "90"},
      {4294967295.0, "4294967295", "4294967295.00", "4294967295"},
      {-123, "-123", "-123.00", "-123"},
      // Exact ties of the x/16 channels round away from zero.
      {0.125, "0", "0.13", "0.125"},
      {-0.125, "0", "-0.13", "-0.125"},
      {-0.0625, "0", "-0.06", "-0.0625"},
      // Not a tie in binary: 2.675 is a little below, 1.005 too.
      {2.675, "3", "2.67", "2.675"},
      {1.005, "1", "1.00", "1.005"},
      // Rounds to zero: no minus sign.
      {-0.001, "0", "0.00", "-0.001"},
      {-0.0, "0", "0.00", "0"},
      {-0.004, "0", "0.00", "-0.004"},
      {std::nan(""), "NaN", "NaN", "NaN"},
      {kInf, "Inf", "Inf", "Inf"},
      {-kInf, "-Inf", "-Inf", "-Inf"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(WholeNumberText(c.value), c.whole);
    EXPECT_EQ(TwoDecimalsText(c.value, '.'), c.twoDecimals);
    EXPECT_EQ(GeneralNumberText(c.value, '.'), c.general);
  }
}

TEST(ValueText, TwoDecimalsWritesEveryIntegerDigitOfTheExactValue) {
  // The largest float widened to double: 39 digits, all exact.
  EXPECT_EQ(TwoDecimalsText(static_cast<double>(std::numeric_limits<float>::max()), '.'),
            "340282346638528859811704183484516925440.00");
  EXPECT_EQ(TwoDecimalsText(-1e20, '.'), "-100000000000000000000.00");
}

// Where exact arithmetic on the significand and a rounded product part ways.
TEST(ValueText, TwoDecimalsHardCases) {
  const double tie = 0.125;                       // an exact tie in binary
  const double belowTie = std::nextafter(0.005, 0.0);
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {tie, "0.13"},
      {std::nextafter(tie, 0.0), "0.12"},
      {std::nextafter(tie, 1.0), "0.13"},
      {0.005, "0.01"},  // a little above 1/200 in binary
      {belowTie, "0.00"},
      {-0.005, "-0.01"},
      {1.015, "1.01"},  // a little below 1.015
      {2.5e-324, "0.00"},
      {-2.5e-324, "0.00"},  // the smallest subnormal: no minus sign
      {std::numeric_limits<double>::min(), "0.00"},
      {0x1p53 / 100, "90071992547409.92"},  // the first value past the integer path
      {std::nextafter(0x1p53 / 100, 0.0), "90071992547409.91"},
      {70368744177663.9921875, "70368744177663.99"},
      {0x1p46 - 1 + 0.125, "70368744177663.13"},  // a tie near the top of the integer path
      {-4503599627370495.5, "-4503599627370495.50"},
      {0x1p-1, "0.50"},
      {0x1p40, "1099511627776.00"},
      {0x1p60, "1152921504606846976.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(TwoDecimalsText(c.value, '.'), c.text) << std::hexfloat << c.value;
}

TEST(ValueText, UsesTheGivenDecimalSeparator) {
  EXPECT_EQ(TwoDecimalsText(3.14159, ','), "3,14");
  EXPECT_EQ(TwoDecimalsText(-0.5, ','), "-0,50");
  EXPECT_EQ(GeneralNumberText(181.5, ','), "181,5");
  EXPECT_EQ(GeneralNumberText(0.1 + 0.2, ','), "0,3");  // 15 significant digits
}

}  // namespace
}  // namespace corvane
