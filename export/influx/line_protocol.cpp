#include "influx/line_protocol.h"

#include <cctype>
#include <charconv>
#include <algorithm>
#include <cmath>

#include "channel_table.h"
#include "jsonl_export.h"
#include "utc_time.h"

namespace corvane {

namespace {

constexpr std::size_t kRememberedTimeStamps = 1 << 16;

bool IsLower(char c) { return std::islower(static_cast<unsigned char>(c)) != 0; }
bool IsUpper(char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Raw fields of integer codes hold whole numbers; scaled and floating ones do not.
bool HoldsWholeNumbers(const Channel& channel) {
  const bool integerCode = channel.code == FieldCode::LeUInt32 || channel.code == FieldCode::BeInt16 ||
                           channel.code == FieldCode::Byte;
  return integerCode && channel.scaling == Scaling::Raw;
}

// A line break would end the point: it is written as a blank, and blanks
// and the characters in `ending` are escaped, as they would end the name.
void AppendEscaped(std::string& text, std::string_view value, std::string_view ending) {
  for (const char c : value) {
    const char shown = (c == '\n' || c == '\r') ? ' ' : c;
    if (shown == ' ' || ending.find(shown) != std::string_view::npos) text += '\\';
    text += shown;
  }
}

void AppendTagValue(std::string& text, std::string_view value) { AppendEscaped(text, value, ",="); }

void AppendStringField(std::string& text, std::string_view value) {
  text += '"';
  for (const char c : value) {
    if (c == '"' || c == '\\') text += '\\';
    text += c;
  }
  text += '"';
}

template <typename Number>
void AppendNumber(std::string& text, Number value) {
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  text.append(digits, end);
}

}  // namespace

std::string InfluxFieldKey(std::string_view channelName) {
  std::string key;
  for (std::size_t i = 0; i < channelName.size(); ++i) {
    const char c = channelName[i];
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      if (!key.empty() && key.back() != '_') key += '_';
      continue;
    }
    const char before = i > 0 ? channelName[i - 1] : ' ';
    if (IsUpper(c) && (IsLower(before) || IsDigit(before)) && !key.empty() && key.back() != '_') key += '_';
    key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  while (!key.empty() && key.back() == '_') key.pop_back();
  return key;
}

PointWriter::PointWriter(std::string_view measurement) {
  AppendEscaped(measurement_, measurement, ",");
  // Slots that hold no field (RTC among them) read 0 in every record: no field.
  for (const Channel& channel : ChannelTable)
    if (channel.HoldsField() && !channel.name.empty())
      fields_.push_back({channel.index, InfluxFieldKey(channel.name) + "=", HoldsWholeNumbers(channel)});
  std::size_t room = 0;
  for (const Field& field : fields_) room += 1 + field.keyAndEquals.size() + kJsonNumberRoom + 1;
  fieldText_.resize(room);
}

std::uint32_t PointWriter::NextPosition(std::int64_t ms, const std::string& station) {
  const auto [place, added] = positions_.try_emplace({ms, station}, 0);
  if (!added) return ++place->second;
  positionOrder_.push_back(place);
  if (positionOrder_.size() > kRememberedTimeStamps) {
    positions_.erase(positionOrder_.front());
    positionOrder_.pop_front();
  }
  return 0;
}

void PointWriter::Append(std::string& text, const TelemetryRecord& record, std::string_view source) {
  const std::optional<std::int64_t> ms = ParseUtcMilliseconds(record.Utc());
  if (!ms) {
    ++tally_.withoutTime;
    return;
  }
  const std::string& station = record.Station();
  const std::uint32_t position = NextPosition(*ms, station);
  text += measurement_;
  text += ",source=";
  AppendTagValue(text, source);
  if (!station.empty()) {
    text += ",station=";
    AppendTagValue(text, station);
  }
  // The fields are laid out in a buffer with room for all of them: one
  // append instead of four for each of some 80 fields.
  char* const start = fieldText_.data();
  char* at = start;
  const std::array<double, kChannelSlots> values = record.Values();
  for (const Field& field : fields_) {
    const double value = values[static_cast<std::size_t>(field.channel)];
    if (!std::isfinite(value)) {
      ++tally_.nonFiniteValues;
      continue;
    }
    const char separator = at == start ? ' ' : ',';
    *at++ = separator;
    at = std::copy(field.keyAndEquals.begin(), field.keyAndEquals.end(), at);
    if (field.whole) {
      at = std::to_chars(at, at + kJsonNumberRoom, static_cast<std::int64_t>(value)).ptr;
      *at++ = 'i';
    } else {
      // The shortest text that reads back as the same double, as the JSON
      // lines write it (and std::to_chars, three times slower).
      at = PutJsonNumber(at, value);
    }
  }
  text.append(start, at);
  const char separator = at == start ? ' ' : ',';
  text += separator;
  text += "record_file=";
  AppendStringField(text, record.File());
  text += ' ';
  AppendNumber(text, *ms * 1000000 + position);
  text += '\n';
  ++tally_.points;
}

}  // namespace corvane
