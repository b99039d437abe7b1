// The JSON lines' pieces: numbers exactly as std::to_chars writes them
// (the export writes the frequent ones itself), and string literals.
#include "jsonl_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>
#include <vector>

namespace corvane {
namespace {

std::string ToChars(double value) {
  char buffer[64];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// Counts the values whose text differs and reports the first few.
class NumberCheck {
 public:
  void operator()(double value) {
    const std::string want = std::isfinite(value) ? ToChars(value) : "null";
    if (JsonNumber(value) == want) return;
    if (++mismatches_ <= 10) ADD_FAILURE() << std::hexfloat << value << ": " << JsonNumber(value) << ", not " << want;
  }
  ~NumberCheck() { EXPECT_EQ(mismatches_, 0); }

 private:
  int mismatches_ = 0;
};

TEST(JsonNumber, WritesTheTextOfToCharsForAnyDouble) {
  NumberCheck check;
  std::mt19937_64 random(7);
  for (int i = 0; i < 2'000'000; ++i) check(std::bit_cast<double>(random()));  // any bit pattern
  // Whole numbers, where the digits or the exponent form wins by length.
  for (std::int64_t n = -1'100'000; n <= 1'100'000; ++n) check(static_cast<double>(n));
  for (double power = 1; power < 1e17; power *= 10) {
    for (const double k : {1.0, 2.0, 12.0, 123.0, 1234.0, 12345.0, 99999.0, 120000.0})
      for (const double v : {k * power, k * power + 1, k * power - 1, -k * power}) check(v);
  }
  for (int i = 0; i < 300'000; ++i) {
    const auto whole = static_cast<double>(static_cast<std::int64_t>(random() >> (random() % 64)));
    check(whole), check(std::nextafter(whole, 0.0)), check(std::nextafter(whole, 1e300));
  }
  // Powers of ten and two, halfway cases between neighbours, subnormals.
  for (int e = -325; e <= 308; ++e) {
    const double power = std::pow(10.0, e);
    check(power), check(std::nextafter(power, 0.0)), check(std::nextafter(power, 1e308));
  }
  for (int e = -1074; e <= 1023; ++e) check(std::ldexp(1.0, e)), check(-std::ldexp(1.0, e));
  for (int i = 0; i < 300'000; ++i) {
    const double half = static_cast<double>(static_cast<std::int64_t>(random() % (std::uint64_t{1} << 52))) + 0.5;
    check(half), check(half / 16), check(-half / 1024);
  }
  for (std::uint64_t bits = 1; bits < 100'000; ++bits) check(std::bit_cast<double>(bits * 997));  // subnormals
  // Decimals of 15 to 17 digits read as doubles, and their neighbours:
  // where the shortest digits are nearly a tie between two candidates.
  for (int i = 0; i < 300'000; ++i) {
    const std::uint64_t digits = 100'000'000'000'000 + random() % 99'900'000'000'000'000;
    const double decimal = static_cast<double>(digits) * std::pow(10.0, static_cast<int>(random() % 40) - 30);
    check(decimal), check(std::nextafter(decimal, 0.0)), check(std::nextafter(decimal, 1e308));
  }
  // Odd numbers over powers of two (raw readings scaled by 2^-places), whose
  // exact digits are written without a search when there are at most 15:
  // every number of places, about 15 and 16 exact digits, and neighbours.
  for (int places = 1; places <= 30; ++places) {
    for (int i = 0; i < 20'000; ++i) {
      const int bits = 1 + static_cast<int>(random() % 53);
      const auto odd = static_cast<double>((random() >> (64 - bits)) | 1);
      const double value = std::ldexp(odd, -places);
      check(value), check(-value), check(std::nextafter(value, 0.0)), check(std::nextafter(value, 1e308));
    }
    for (const double exact : {999'999'999'999'999.0, 1'000'000'000'000'001.0, 123'456'789'012'345.0}) {
      const double odd = std::round(exact / std::pow(5.0, places));
      check(std::ldexp(odd, -places)), check(std::ldexp(odd + 2, -places)), check(std::ldexp(odd - 2, -places));
    }
  }
  for (const double v : {0.0, -0.0, std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
                         std::numeric_limits<double>::lowest(), std::numeric_limits<double>::denorm_min(),
                         std::numeric_limits<double>::epsilon(), 0.1, 1e15, 1e15 - 1, 9007199254740993.0}) {
    check(v), check(-v);
  }
}

// Texts of recent values are kept for values seen again: a value must get
// its own text back, never that of another one in the same slot nor of its
// negative, also while another thread writes other values.
TEST(JsonNumber, ValuesSeenAgainKeepTheirText) {
  const auto writeAgainAndAgain = [](std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::vector<double> values;  // many more than there are slots, each with a long search
    for (int i = 0; i < 20'000; ++i) {
      const double value = static_cast<double>(random() % 1'000'000) * 0.001 + 1e-9;
      values.insert(values.end(), {value, -value, std::nextafter(value, 0.0), value / 7e30});
    }
    NumberCheck check;
    for (int round = 0; round < 3; ++round) {
      std::shuffle(values.begin(), values.end(), random);
      for (const double value : values) check(value), check(value);
    }
  };
  std::thread other(writeAgainAndAgain, 1);
  writeAgainAndAgain(2);
  other.join();
}

TEST(JsonNumber, NotFiniteIsNull) {
  EXPECT_EQ(JsonNumber(std::nan("")), "null");
  EXPECT_EQ(JsonNumber(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(JsonNumber(-std::numeric_limits<double>::infinity()), "null");
}

// The line's hex dump, written in place sixteen bytes at a time and the
// rest from a table, is the record's dump line whatever the frame's length,
// up to the longest stored: shorter than a block, around the blocks' ends,
// every byte value.
TEST(JsonlLine, HexDumpIsTheRecordsDumpLine) {
  for (const std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{15},
                                   std::size_t{16}, std::size_t{17}, std::size_t{31}, std::size_t{32}, std::size_t{33},
                                   std::size_t{255}, kFrameCapacity - 1, kFrameCapacity}) {
    std::vector<std::uint8_t> frame(length);
    for (std::size_t i = 0; i < length; ++i) frame[i] = static_cast<std::uint8_t>(i * 37 + 11);
    Records records;
    records.Append(frame);
    const TelemetryRecord record = records.At(1);
    EXPECT_EQ(nlohmann::json::parse(JsonlLine(record, 1))["hex_dump"], record.HexDump()) << length << " bytes";
  }
}

TEST(JsonStrings, EscapeWhatJsonNeedsAndNothingElse) {
  struct Case {
    std::string_view text;
    const char* latin1;
    const char* path;
  };
  using namespace std::string_view_literals;
  const Case cases[] = {
      {"", "\"\"", "\"\""},
      {"plain text 1.5 /a/b", "\"plain text 1.5 /a/b\"", "\"plain text 1.5 /a/b\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\"", "\"a\\\"b\\\\c\""},
      {"\x01\x1F\t\n\x7F"sv, "\"\\u0001\\u001f\\u0009\\u000a\x7F\"", "\"\\u0001\\u001f\\u0009\\u000a\x7F\""},
      {"\0x"sv, "\"\\u0000x\"", "\"\\u0000x\""},
      {"\xB0 \xFF", "\"\xC2\xB0 \xC3\xBF\"", "\"\xC2\xB0 \xC3\xBF\""},       // lone high bytes are Latin-1
      {"\xC3\xA9t\xC3\xA9", "\"\xC3\x83\xC2\xA9t\xC3\x83\xC2\xA9\"", "\"\xC3\xA9t\xC3\xA9\""},  // UTF-8 kept in paths
      {"\xE2\x82\xAC", "\"\xC3\xA2\xC2\x82\xC2\xAC\"", "\"\xE2\x82\xAC\""},
      {"\xC0\xAF", "\"\xC3\x80\xC2\xAF\"", "\"\xC3\x80\xC2\xAF\""},          // overlong: Latin-1
      {"\xED\xA0\x80", "\"\xC3\xAD\xC2\xA0\xC2\x80\"", "\"\xC3\xAD\xC2\xA0\xC2\x80\""},  // a surrogate
      {"\xE2\x82", "\"\xC3\xA2\xC2\x82\"", "\"\xC3\xA2\xC2\x82\""},          // cut off at the end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JsonLatin1String(c.text), c.latin1) << c.text;
    EXPECT_EQ(JsonPathString(c.text), c.path) << c.text;
  }
}

// Runs of plain text are copied whole: a byte to escape or convert is found
// at every place of a longer text, beside the plain bytes at the edges of
// what is plain.
TEST(JsonStrings, EveryByteIsSeenWhereverItIs) {
  const std::string plain = "abcdefghijklmnopqrstuvwxyz 0123456789~";  // ' ' and '~' are the plain edges
  for (const char unusual : {'"', '\\', '\0', '\x1F', '\x7F', '\x80', '\xC3', '\xFF', ' '}) {
    const std::string alone = JsonLatin1String(std::string(1, unusual));
    for (std::size_t place = 0; place <= plain.size(); ++place) {
      std::string text = plain;
      text.insert(place, 1, unusual);
      std::string want = alone;  // the quotes and the byte's text in them
      want.insert(want.size() - 1, plain, place);
      want.insert(1, plain, 0, place);
      const int byte = static_cast<unsigned char>(unusual);
      EXPECT_EQ(JsonLatin1String(text), want) << "byte " << byte << " at " << place;
      EXPECT_EQ(JsonPathString(text), want) << "byte " << byte << " at " << place;
    }
  }
}

}  // namespace
}  // namespace corvane
