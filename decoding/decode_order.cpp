/*
 * Sorts log paths into one fixed decode order. Each path is made absolute and lexically
 * normalised, then keyed by its case-folded code points, with the normalised bytes breaking ties.
 * A stable sort runs over (key, original path) pairs, and the strings are returned as they were
 * passed.
 */
#include "decode_order.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <filesystem>
#include <utility>

namespace corvane {

namespace {

struct SortKey {
  std::u32string folded;  // code points after case folding
  std::string normal;     // the normalised path's bytes
  bool operator<(const SortKey& other) const {
    // Folded text decides first and raw bytes only on ties, so "X.kss" precedes "x.kss" since 'X'
    // is below 'x'.
    return std::tie(folded, normal) < std::tie(other.folded, other.normal);
  }
};

std::string NormalPath(const std::string& path) {
  std::error_code error;
  // If absolute() fails, the path as given is normalised instead, so every path still gets a key.
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return (error ? std::filesystem::path(path) : absolute).lexically_normal().string();
}

// Bytes that are no UTF-8 keep their value, above every code point, so
// such names still sort the same way every time.
std::u32string CaseFolded(const std::string& text) {
  constexpr char32_t kAfterUnicode = 0x110000;
  std::u32string folded;
  folded.reserve(text.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  for (std::int32_t i = 0; i < length;) {
    const std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    folded.push_back(c < 0 ? kAfterUnicode + bytes[start] : static_cast<char32_t>(u_foldCase(c, U_FOLD_CASE_DEFAULT)));
    // On malformed UTF-8, scanning resumes one byte on, so each bad byte yields its own element.
    if (c < 0) i = start + 1;
  }
  return folded;
}

}  // namespace

std::vector<std::string> DecodeOrder(std::vector<std::string> paths) {
  std::vector<std::pair<SortKey, std::string>> keyed;
  keyed.reserve(paths.size());
  for (std::string& path : paths) {
    std::string normal = NormalPath(path);
    SortKey key{CaseFolded(normal), std::move(normal)};
    keyed.emplace_back(std::move(key), std::move(path));
  }
  // Stability keeps paths with identical keys in the order passed.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> ordered;
  ordered.reserve(keyed.size());
  for (auto& entry : keyed) ordered.push_back(std::move(entry.second));
  return ordered;
}

}  // namespace corvane
