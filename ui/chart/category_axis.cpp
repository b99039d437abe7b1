#include "chart/category_axis.h"

namespace corvane::ui {

namespace {
constexpr std::size_t kBeforeUtc = 13;
constexpr std::size_t kLabelLength = 5;
constexpr std::int64_t kLabelledCategories = 40;
}  // namespace

QString CategoryLabel(std::string_view utc, std::int64_t position) {
  const std::size_t at = utc.find("UTC");
  if (utc.empty() || at == std::string_view::npos || at < kBeforeUtc) return QString::number(position);
  const std::string_view label = utc.substr(at - kBeforeUtc, kLabelLength);
  return QString::fromLatin1(label.data(), static_cast<qsizetype>(label.size()));
}

std::optional<std::int64_t> LabelSpacing(std::int64_t recordCount) {
  if (recordCount <= kLabelledCategories) return std::nullopt;
  const std::int64_t whole = recordCount / kLabelledCategories;
  const std::int64_t twiceRest = 2 * (recordCount % kLabelledCategories);
  if (twiceRest > kLabelledCategories || (twiceRest == kLabelledCategories && whole % 2 == 1)) return whole + 1;
  return whole;
}

}  // namespace corvane::ui
