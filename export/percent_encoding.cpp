/*
 * Percent-encodes text byte by byte: letters, digits, "-", "_", ".", "~" and alsoKept stay, and
 * every other byte becomes "%XX".
 */
#include "percent_encoding.h"

#include <cctype>

namespace corvane {

std::string PercentEncoded(std::string_view text, std::string_view alsoKept) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string value;
  value.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~' || alsoKept.find(c) != std::string_view::npos) {
      value += c;
    } else {
      value += '%';
      // A space (0x20) becomes "%20".
      value += kHex[byte >> 4];
      value += kHex[byte & 0x0F];
    }
  }
  return value;
}

}  // namespace corvane
