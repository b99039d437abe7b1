/*
 * Turns record time-stamp texts into short labels for the category axis. TimeForLabel finds the
 * first "UTC" and cuts pieces at fixed distances before it: hours and minutes, seconds when they
 * match a digit pattern, and a date when one stands far enough back. RecordAxisLabels makes two
 * passes. The first scans neighbouring readable times to decide whether seconds or dates are
 * needed. The second writes each label, giving the record's position where no time can be read or
 * where a shown time repeats. LabelSpacing picks the step between labelled categories so that
 * about 40 labels show.
 */
#include "chart/category_axis.h"

#include <algorithm>
#include <vector>

namespace corvane::ui {

namespace {
// 13 is the length of "HH:MM:SS.mmm " standing before "UTC".
constexpr std::size_t kBeforeUtc = 13;
constexpr std::size_t kLabelLength = 5;
constexpr std::size_t kDateBeforeUtc = 24;  // "YYYY-MM-DD HH:MM:SS.mmm "
constexpr std::int64_t kLabelledCategories = 40;

QString Latin1(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

// `text` has the shape of `pattern`, in which '9' stands for any digit.
bool HasShape(std::string_view text, std::string_view pattern) {
  // Sizes must be equal, so a shorter text never matches; "12:05:33" fits "99:99:99", "12:5:33 "
  // does not.
  return text.size() == pattern.size() && std::equal(text.begin(), text.end(), pattern.begin(), [](char c, char p) {
           return p == '9' ? c >= '0' && c <= '9' : c == p;
         });
}

// The pieces of a time stamp a label can show, at the places CategoryLabel
// reads the hours and minutes from.
struct LabelTime {
  std::string_view date;    // "YYYY-MM-DD", empty when the text holds none there
  std::string_view minute;  // "HH:MM"
  std::string_view second;  // "HH:MM:SS", empty when the text holds none there
};

std::optional<LabelTime> TimeForLabel(std::string_view utc) {
  const std::size_t at = utc.find("UTC");
  // A text without "UTC", or with fewer than 13 characters before it, has no time, and its label
  // becomes the record position.
  if (at == std::string_view::npos || at < kBeforeUtc) return std::nullopt;
  // The hours and minutes are taken without a shape check, just as CategoryLabel takes them.
  LabelTime time{{}, utc.substr(at - kBeforeUtc, kLabelLength), {}};
  if (const std::string_view second = utc.substr(at - kBeforeUtc, 8); HasShape(second, "99:99:99"))
    time.second = second;
  // A date needs the full 24 characters before "UTC".
  if (at >= kDateBeforeUtc) {
    if (const std::string_view date = utc.substr(at - kDateBeforeUtc, 10); HasShape(date, "9999-99-99"))
      time.date = date;
  }
  return time;
}
}  // namespace

QString CategoryLabel(std::string_view utc, std::int64_t position) {
  const std::size_t at = utc.find("UTC");
  // For example, "" or "12:00 UTC" (only 6 characters before "UTC") give the position as a number.
  if (utc.empty() || at == std::string_view::npos || at < kBeforeUtc) return QString::number(position);
  const std::string_view label = utc.substr(at - kBeforeUtc, kLabelLength);
  return QString::fromLatin1(label.data(), static_cast<qsizetype>(label.size()));
}

std::optional<std::int64_t> LabelSpacing(std::int64_t recordCount) {
  if (recordCount <= kLabelledCategories) return std::nullopt;
  const std::int64_t whole = recordCount / kLabelledCategories;
  // Comparing twice the remainder with 40 compares the fraction with one half in integers. 130
  // gives 3 (3.25); 100 gives 2 (2.5, even); 140 gives 4 (3.5, rounded to the even 4).
  const std::int64_t twiceRest = 2 * (recordCount % kLabelledCategories);
  if (twiceRest > kLabelledCategories || (twiceRest == kLabelledCategories && whole % 2 == 1)) return whole + 1;
  return whole;
}

QStringList RecordAxisLabels(std::span<const LabelledRecord> records, bool allInView) {
  // The reserve stops push_back from reallocating, so `before`, which points into this vector,
  // stays valid during the loop.
  std::vector<std::optional<LabelTime>> times;
  times.reserve(records.size());
  bool seconds = false;
  bool days = false;
  const LabelTime* before = nullptr;
  for (const LabelledRecord& record : records) {
    times.push_back(TimeForLabel(record.utc));
    if (!times.back()) continue;
    const LabelTime& time = *times.back();
    // `before` skips records without a time, so neighbours here are consecutive readable times;
    // seconds are only considered when zoomed in.
    if (!allInView && before && before->date == time.date && before->minute == time.minute) seconds = true;
    // Any change of date between readable neighbours counts, including from no date to a date.
    if (before && before->date != time.date) days = true;
    before = &time;
  }
  // A stamp shows seconds only when seconds are needed and the stamp has them.
  const auto clock = [seconds](const LabelTime& time) { return seconds && !time.second.empty() ? time.second : time.minute; };
  QStringList labels;
  labels.reserve(static_cast<qsizetype>(records.size()));
  before = nullptr;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::optional<LabelTime>& time = times[i];
    if (!time) {
      labels << QString::number(records[i].position);
      continue;
    }
    const bool sameDay = before && before->date == time->date;
    if (!allInView && sameDay && clock(*before) == clock(*time)) {
      labels << QString::number(records[i].position);
    } else if (days && !sameDay && !time->date.empty()) {
      labels << Latin1(time->date.substr(5)) + QLatin1Char(' ') + Latin1(clock(*time));
    } else {
      labels << Latin1(clock(*time));
    }
    before = &*time;
  }
  return labels;
}

}  // namespace corvane::ui
