/*
 * Turns typed text into a record position. Digits reads fixed-width decimal fields, and TimeOfDay
 * and DateAt build the parts of a TimeKey from them. TimeKeyIn scans for the first date followed
 * by ' ' or 'T' and a time. FindRecord tries a record number first, then a full date-time, then a
 * bare time on a record's day. It then searches linearly for the first record whose key is at or
 * after the wanted one.
 */
#include "window/record_search.h"

#include <cctype>

namespace corvane::ui {

namespace {

// 86,400,000 milliseconds.
constexpr TimeKey kMillisPerDay = 24LL * 3600 * 1000;

bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
  // The whole field must lie inside the text; on a false return `value` may be partly written.
  if (at + count > text.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// "HH:MM[:SS[.fff]]" at `at`, as milliseconds of the day.
std::optional<TimeKey> TimeOfDay(std::string_view text, std::size_t at, std::size_t* end = nullptr) {
  int hours = 0, minutes = 0, seconds = 0, millis = 0;
  // Hours, ':' and minutes are required; seconds and their fraction are optional.
  if (!Digits(text, at, 2, hours) || at + 2 >= text.size() || text[at + 2] != ':' || !Digits(text, at + 3, 2, minutes))
    return std::nullopt;
  std::size_t pos = at + 5;
  if (pos < text.size() && text[pos] == ':' && Digits(text, pos + 1, 2, seconds)) {
    pos += 3;
    if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
      // Fraction digits weigh 100, 10 and 1; from the fourth on, scale is 0 and they add nothing.
      // ".5" gives 500, ".25" gives 250 and ".1234" gives 123.
      int scale = 100;
      for (++pos; pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])); ++pos, scale /= 10)
        millis += (text[pos] - '0') * scale;
    }
  }
  // Ranges are checked after parsing, so "24:00" fails; a seconds value of 60 is accepted.
  if (hours > 23 || minutes > 59 || seconds > 60) return std::nullopt;
  // `end` is written only on success and points past the last character used: "18:47" gives 5.
  if (end) *end = pos;
  // For example, 18:47:22.5 gives ((18*60+47)*60+22)*1000+500 = 67,642,500.
  return ((hours * 60LL + minutes) * 60 + seconds) * 1000 + millis;
}

std::optional<TimeKey> DateAt(std::string_view text, std::size_t at) {
  int year = 0, month = 0, day = 0;
  if (!Digits(text, at, 4, year) || text[at + 4] != '-' || !Digits(text, at + 5, 2, month) ||
      at + 7 >= text.size() || text[at + 7] != '-' || !Digits(text, at + 8, 2, day))
    return std::nullopt;
  // A month weighs 32 days and a year 13 months, so keys order like dates without being
  // contiguous. For example, 2015-06-09 is (26201*32+9) = 838,441 day units.
  return ((year * 13LL + month) * 32 + day) * kMillisPerDay;
}

// Rounds down to a multiple of kMillisPerDay, dropping the time of day.
TimeKey DayOf(TimeKey key) { return key / kMillisPerDay * kMillisPerDay; }

}  // namespace

std::optional<TimeKey> TimeKeyIn(std::string_view text) {
  // Sixteen characters is the shortest full form, "YYYY-MM-DD HH:MM"; each later start is tried,
  // so leading text is skipped.
  for (std::size_t at = 0; at + 16 <= text.size(); ++at) {
    if (!std::isdigit(static_cast<unsigned char>(text[at]))) continue;
    const std::optional<TimeKey> date = DateAt(text, at);
    if (!date || (text[at + 10] != ' ' && text[at + 10] != 'T')) continue;
    // A date without a valid time after it lets the scan go on from the next character.
    if (const std::optional<TimeKey> time = TimeOfDay(text, at + 11)) return *date + *time;
  }
  return std::nullopt;
}

RecordTarget FindRecord(const Records& records, std::int64_t count, const QString& typed, std::int64_t shown) {
  const QString text = typed.trimmed();
  // Checked before the text, so an empty store gives this message whatever was typed.
  if (count < 1) return {0, QStringLiteral("There are no records yet.")};
  const QString range = QStringLiteral("a record number from 1 to %1").arg(count);
  if (text.isEmpty()) return {0, QStringLiteral("Type %1 or a UTC time.").arg(range)};
  bool isNumber = false;
  // "#12" and "12" both name record 12; "12abc" or "18:47" fail here and are tried as times.
  const qlonglong number = text.startsWith(QLatin1Char('#')) ? text.mid(1).toLongLong(&isNumber) : text.toLongLong(&isNumber);
  if (isNumber) {
    if (number < 1 || number > count) return {0, QStringLiteral("There is no record %1: type %2.").arg(number).arg(range)};
    return {number, {}};
  }

  // TimeKeyIn and TimeOfDay work on std::string, so the text is converted (UTF-8) once.
  const std::string latin = text.toStdString();
  std::optional<TimeKey> wanted = TimeKeyIn(latin);
  std::size_t end = 0;
  if (!wanted) {
    const std::optional<TimeKey> time = TimeOfDay(latin, 0, &end);
    // Whatever follows the time may hold only the characters ' ', 'U', 'T' and 'C', so "18:47 UTC"
    // passes.
    const bool onlyTime = time && (end == latin.size() || std::string_view(latin).substr(end).find_first_not_of(" UTC") ==
                                                               std::string_view::npos);
    if (!onlyTime)
      return {0, QStringLiteral("\"%1\" is neither a record number nor a UTC time such as 2015-06-09 18:47:22 or 18:47.")
                     .arg(text)};
    // The day of the shown record, or of the first that has a time stamp.
    std::optional<TimeKey> day;
    if (shown >= 1 && shown <= count) day = TimeKeyIn(records.At(shown).Utc());
    for (std::int64_t n = 1; !day && n <= count; ++n) day = TimeKeyIn(records.At(n).Utc());
    if (!day) return {0, QStringLiteral("No record has a time stamp.")};
    wanted = DayOf(*day) + *time;
  }
  // The first record at or after the wanted time wins, not the nearest; records without a time
  // stamp are passed over.
  for (std::int64_t n = 1; n <= count; ++n) {
    const std::optional<TimeKey> key = TimeKeyIn(records.At(n).Utc());
    if (key && *key >= *wanted) return {n, {}};
  }
  return {0, QStringLiteral("No record has a time stamp at or after %1.").arg(text)};
}

}  // namespace corvane::ui
