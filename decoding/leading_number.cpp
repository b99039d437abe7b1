#include "leading_number.h"

#include <array>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <string>
#include <system_error>

namespace corvane {

namespace {

bool IsIgnoredInNumber(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits too many for from_chars' range: read them again in the C locale,
// which gives infinity, zero or a subnormal as the value calls for.
double ConvertOutOfRange(std::string_view number) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  return strtod_l(std::string(number).c_str(), nullptr, cLocale);
}

// A text's characters with the blanks inside a number left out, read without
// copying the text: every pointing record's three numbers are read this way.
class NumberCursor {
 public:
  explicit NumberCursor(std::string_view text) : text_(text) {}
  // The next character that counts, or '\0' at the end (which no rule takes).
  char Peek() {
    while (at_ < text_.size() && IsIgnoredInNumber(text_[at_])) ++at_;
    return at_ < text_.size() ? text_[at_] : '\0';
  }
  void Next() { ++at_; }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// The characters of the number as from_chars reads it: on the stack, unless
// a number runs longer than 64 characters, which no station writes.
class NumberChars {
 public:
  void Push(char c) {
    if (size_ < short_.size()) {
      short_[size_] = c;
    } else {
      if (size_ == short_.size()) long_.assign(short_.data(), size_);
      long_.push_back(c);
    }
    ++size_;
  }
  std::size_t Size() const { return size_; }
  void Shorten(std::size_t size) {
    size_ = size;
    if (size_ > short_.size()) long_.resize(size_);
  }
  std::string_view View() const {
    return size_ <= short_.size() ? std::string_view(short_.data(), size_) : std::string_view(long_);
  }

 private:
  std::array<char, 64> short_{};
  std::size_t size_ = 0;
  std::string long_;
};

}  // namespace

double LeadingNumber(std::string_view text) {
  NumberCursor in(text);
  NumberChars number;
  if (const char sign = in.Peek(); sign == '+' || sign == '-') {
    if (sign == '-') number.Push('-');
    in.Next();
  }
  std::size_t digits = 0;
  for (; IsDigit(in.Peek()); in.Next(), ++digits) number.Push(in.Peek());
  if (in.Peek() == '.') {
    number.Push('.');
    for (in.Next(); IsDigit(in.Peek()); in.Next(), ++digits) number.Push(in.Peek());
  }
  if (digits == 0) return 0;
  if (const char e = in.Peek(); e == 'e' || e == 'E' || e == 'd' || e == 'D') {
    const std::size_t mantissaEnd = number.Size();
    number.Push('e');
    in.Next();
    if (const char sign = in.Peek(); sign == '+' || sign == '-') {
      number.Push(sign);
      in.Next();
    }
    const std::size_t firstDigit = number.Size();
    for (; IsDigit(in.Peek()); in.Next()) number.Push(in.Peek());
    if (number.Size() == firstDigit) number.Shorten(mantissaEnd);  // "1e" is just 1
  }
  const std::string_view chars = number.View();
  double value = 0;
  const auto [end, ec] = std::from_chars(chars.data(), chars.data() + chars.size(), value);
  if (ec == std::errc::result_out_of_range) return ConvertOutOfRange(chars);
  if (ec != std::errc{} || end != chars.data() + chars.size()) return 0;
  return value;
}

}  // namespace corvane
