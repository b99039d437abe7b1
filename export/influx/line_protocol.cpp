#include "influx/line_protocol.h"

#include <cctype>
#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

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

std::optional<std::int64_t> PointTimes::Next(const TelemetryRecord& record) {
  // Records of one run share its time stamp: it is read once.
  if (!started_ || record.Utc() != lastUtc_) {
    lastUtc_ = record.Utc();
    lastMs_ = ParseUtcMilliseconds(lastUtc_);
    started_ = true;
  }
  if (!lastMs_) {
    ++withoutTime_;
    return std::nullopt;
  }
  ++points_;
  return *lastMs_ * 1000000 + NextPosition(*lastMs_, record.Station());
}

// A record most often shares the key of the one before; else, as logs run
// forward in time and exports backward, its key most often lies beyond every
// remembered one and goes at an end of the map, found without a search.
std::uint32_t PointTimes::NextPosition(std::int64_t ms, const std::string& station) {
  if (hasLast_ && last_->first.first == ms && last_->first.second == station) return ++last_->second;
  Key key(ms, station);
  std::map<Key, std::uint32_t>::iterator place;
  if (positions_.empty() || positions_.rbegin()->first < key) {
    place = positions_.emplace_hint(positions_.end(), std::move(key), 0);
  } else if (key < positions_.begin()->first) {
    place = positions_.emplace_hint(positions_.begin(), std::move(key), 0);
  } else {
    const auto [found, added] = positions_.try_emplace(std::move(key), 0);
    last_ = found;
    hasLast_ = true;
    if (!added) return ++found->second;
    place = found;
  }
  last_ = place;
  hasLast_ = true;
  positionOrder_.push_back(place);
  if (positionOrder_.size() > kRememberedTimeStamps) {
    if (positionOrder_.front() == last_) hasLast_ = false;
    positions_.erase(positionOrder_.front());
    positionOrder_.pop_front();
  }
  return 0;
}

PointText::PointText(std::string_view measurement) {
  AppendEscaped(measurement_, measurement, ",");
  // Slots that hold no field (RTC among them) read 0 in every record: no field.
  for (const Channel& channel : ChannelTable) {
    if (!channel.HoldsField() || channel.name.empty()) continue;
    const std::string key = InfluxFieldKey(channel.name) + "=";
    if (key.size() > kKeyRoom) throw std::logic_error("field key " + key + " longer than the room for it");
    Field& field = fields_.emplace_back(Field{channel.index, {}, key.size(), HoldsWholeNumbers(channel)});
    std::copy(key.begin(), key.end(), field.keyAndEquals.begin());
  }
  // A separator, a key copied whole and a number each; the file field's
  // separator, the time's blank, digits and line end.
  fixedRoom_ = fields_.size() * (1 + kKeyRoom + kJsonNumberRoom) + 1 + 1 + 24 + 1;
}

// The fields are laid out in a buffer with room for all of them: one
// append instead of four for each of some 80 fields.
char* PointText::PutFields(char* at, const std::array<double, kChannelSlots>& values) {
  char* const start = at;
  for (const Field& field : fields_) {
    const double value = values[static_cast<std::size_t>(field.channel)];
    if (!std::isfinite(value)) {
      ++nonFiniteValues_;
      continue;
    }
    const char separator = at == start ? ' ' : ',';
    *at++ = separator;
    std::memcpy(at, field.keyAndEquals.data(), kKeyRoom);
    at += field.keySize;
    if (field.whole) {
      at = std::to_chars(at, at + kJsonNumberRoom, static_cast<std::int64_t>(value)).ptr;
      *at++ = 'i';
    } else {
      // The shortest text that reads back as the same double, as the JSON
      // lines write it (and std::to_chars, three times slower).
      at = PutJsonNumber(at, value);
    }
  }
  return at;
}

// Points of one time stamp share their ms digits; the position among them
// is the last six digits.
char* PointText::PutTime(char* at, std::int64_t ns) {
  constexpr std::int64_t kNsPerMs = 1000000;
  const std::int64_t ms = ns / kNsPerMs;
  if (ms <= 0) return std::to_chars(at, at + 24, ns).ptr;
  if (ms != lastMs_) {
    lastMs_ = ms;
    msDigitsSize_ = static_cast<std::size_t>(std::to_chars(msDigits_.data(), msDigits_.data() + msDigits_.size(), ms).ptr -
                                             msDigits_.data());
  }
  std::memcpy(at, msDigits_.data(), msDigitsSize_);
  at += msDigitsSize_;
  std::int64_t position = ns % kNsPerMs;
  for (int i = 5; i >= 0; --i, position /= 10) at[i] = static_cast<char>('0' + position % 10);
  return at + 6;
}

void PointText::Append(std::string& text, const TelemetryRecord& record, std::string_view source, std::int64_t ns) {
  // Records of one run share its station and file: their texts are made once.
  const std::string& station = record.Station();
  if (!started_ || source != headSource_ || station != headStation_) {
    headSource_ = source;
    headStation_ = station;
    head_ = measurement_;
    head_ += ",source=";
    AppendTagValue(head_, source);
    if (!station.empty()) {
      head_ += ",station=";
      AppendTagValue(head_, station);
    }
  }
  if (!started_ || record.File() != lastFile_) {
    lastFile_ = record.File();
    fileField_ = "record_file=";
    AppendStringField(fileField_, lastFile_);
    fileField_ += ' ';
  }
  started_ = true;
  // The whole line is laid out in a buffer and appended at once.
  const std::size_t room = head_.size() + fixedRoom_ + fileField_.size();
  if (line_.size() < room) line_.resize(room);
  char* const start = line_.data();
  char* at = std::copy(head_.begin(), head_.end(), start);
  char* const fieldsStart = at;
  at = PutFields(at, record.Values());
  const char separator = at == fieldsStart ? ' ' : ',';  // before the file field
  *at++ = separator;
  at = std::copy(fileField_.begin(), fileField_.end(), at);
  at = PutTime(at, ns);
  *at++ = '\n';
  text.append(start, at);
}

}  // namespace corvane
