// Checks the two-decimal text against a reference rounded in long double
// arithmetic, on as many values as asked for (default 300 million): random
// bit patterns, ties k/200 (also below 10^6) and their neighbours, powers of
// two, subnormals, the ends of the range and both zeros; alone and in lines
// of the CSV's fields writer. Too long for the test suite; run it after
// changing the text forms:
//
//   build/bench/value_text/two_decimals_check [COUNT]
//
// Prints the values checked and every mismatch (at most 20); exit 1 on any.
#include <bit>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "two_decimal_fields.h"
#include "value_text.h"

namespace {

// The text as first written: x * 100 is exact in a 64-bit long double.
std::string Reference(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
  const long double scaled = std::fabs(static_cast<long double>(value) * 100.0L);
  std::string digits;
  if (scaled < 0x1p63L) {
    auto hundredths = static_cast<unsigned long long>(scaled);
    if (scaled - static_cast<long double>(hundredths) >= 0.5L) ++hundredths;
    digits = std::to_string(hundredths);
  } else {
    char buffer[5000];
    std::snprintf(buffer, sizeof buffer, "%.0Lf", std::roundl(scaled));
    digits = buffer;
  }
  const bool zero = digits.find_first_not_of('0') == std::string::npos;
  while (digits.size() < 3) digits.insert(digits.begin(), '0');
  std::string text = value < 0 && !zero ? "-" : "";
  text += digits.substr(0, digits.size() - 2) + "." + digits.substr(digits.size() - 2);
  return text;
}

std::uint64_t mismatches = 0;
std::uint64_t checked = 0;

void Mismatch(const char* how, double value, const std::string& got, const std::string& want) {
  if (++mismatches <= 20) std::printf("mismatch %s at %a: %s, reference %s\n", how, value, got.c_str(), want.c_str());
}

// Values also go through the CSV's fields writer, a line of 103 at a time,
// by every path this processor runs.
std::vector<double> line;
std::vector<std::string> lineWants;
std::string lineWant;

void CheckLine() {
  for (const corvane::FieldsPath path :
       {corvane::FieldsPath::OneAtATime, corvane::FieldsPath::Avx2Fma, corvane::FieldsPath::Avx512}) {
    if (!corvane::ProcessorRuns(path)) continue;
    std::string text;
    corvane::AppendTwoDecimalFields(text, line, '.', ';', path);
    if (text == lineWant) continue;
    std::size_t at = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const std::size_t end = text.find(';', at);
      const std::string got = text.substr(at, end - at);
      if (got != lineWants[i]) Mismatch("in a line", line[i], got, lineWants[i]);
      at = end + 1;
    }
  }
  line.clear();
  lineWants.clear();
  lineWant.clear();
}

void Check(double value) {
  ++checked;
  const std::string got = corvane::TwoDecimalsText(value, '.');
  const std::string want = Reference(value);
  if (got != want) Mismatch("alone", value, got, want);
  // Huge values are written by the same code alone or in a line and their
  // digits are slow: one in a hundred is enough to check how a line takes them.
  if (std::fabs(value) >= 0x1p53 / 100 && std::isfinite(value) && checked % 100 != 0) return;
  line.push_back(value);
  lineWants.push_back(want);
  lineWant += want;
  lineWant += ';';
  if (line.size() == 103) CheckLine();
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 300'000'000;
  const auto started = std::chrono::steady_clock::now();
  std::mt19937_64 random(20261213);

  for (const double v : {0.0, -0.0, std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
                         std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
                         std::numeric_limits<double>::epsilon(), 0x1p53 / 100}) {
    for (double w = v, n = 0; n < 1000; ++n, w = std::nextafter(w, 0.0)) Check(w), Check(-w);
  }
  for (int e = -1074; e <= 1023; ++e) Check(std::ldexp(1.0, e)), Check(-std::ldexp(1.0, e));

  const std::uint64_t share = count / 3;
  for (std::uint64_t i = 0; i < share; ++i) Check(std::bit_cast<double>(random()));  // any bit pattern
  std::uniform_int_distribution<std::int64_t> tieIndex(-(std::int64_t{1} << 55), std::int64_t{1} << 55);
  for (std::uint64_t i = 0; i < share / 3; ++i) {  // ties k/200 and one ulp either side
    const double tie = static_cast<double>(tieIndex(random) / 2 * 2 + 1) / 200;
    Check(tie), Check(std::nextafter(tie, -INFINITY)), Check(std::nextafter(tie, INFINITY));
  }
  // The same below 10^6, where the quick ways work.
  std::uniform_int_distribution<std::int64_t> smallTieIndex(-200'000'000, 200'000'000);
  for (std::uint64_t i = 0; i < share / 3; ++i) {
    const double tie = static_cast<double>(smallTieIndex(random) / 2 * 2 + 1) / 200;
    Check(tie), Check(std::nextafter(tie, -INFINITY)), Check(std::nextafter(tie, INFINITY));
  }
  std::uniform_real_distribution<double> channel(-1e5, 1e5);
  for (std::uint64_t i = 0; checked < count; ++i) Check(channel(random));  // values channels give

  CheckLine();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("%" PRIu64 " values checked in %.0f s, %" PRIu64 " mismatches\n", checked, seconds, mismatches);
  return mismatches == 0 ? 0 : 1;
}
