#include "jsonl_export.h"

#include <charconv>
#include <cmath>

namespace corvane {

namespace {

void AppendCodePoint(std::string& out, unsigned code) {
  if (code == '"' || code == '\\') {
    out += '\\';
    out += static_cast<char>(code);
  } else if (code < 0x20) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u00";
    out += kHex[code >> 4];
    out += kHex[code & 0xF];
  } else if (code < 0x80) {
    out += static_cast<char>(code);
  } else {  // Latin-1 code points need at most two UTF-8 bytes
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Length of the valid UTF-8 sequence at the start of text, or 0.
std::size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(0);
  std::size_t length = 0;
  unsigned code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07;
  else return 0;
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(i) & 0x3F);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool outside = code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF);
  return overlong || outside ? 0 : length;
}

}  // namespace

std::string JsonLatin1String(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) AppendCodePoint(out, static_cast<unsigned char>(c));
  return out += '"';
}

std::string JsonPathString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = byte >= 0x80 ? Utf8SequenceLength(text.substr(i)) : 0;
    if (length > 0) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      AppendCodePoint(out, byte);
      ++i;
    }
  }
  return out += '"';
}

std::string JsonNumber(double value) {
  if (!std::isfinite(value)) return "null";
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

namespace {
std::string StationValue(const std::string& station) { return station.empty() ? "null" : JsonPathString(station); }
}  // namespace

std::string JsonlLine(const TelemetryRecord& record, std::int64_t number, const std::vector<RecordOrigin>* origins) {
  std::string line = "{\"record\":" + std::to_string(number);
  line += ",\"file\":" + JsonPathString(record.File());
  line += ",\"utc\":" + JsonLatin1String(record.Utc());
  line += ",\"azimuth\":" + JsonNumber(record.Azimuth());
  line += ",\"elevation\":" + JsonNumber(record.Elevation());
  line += ",\"illumination\":" + JsonNumber(record.Illumination());
  line += ",\"link_summary\":" + JsonLatin1String(record.LinkSummary());
  line += ",\"hex_dump\":" + JsonLatin1String(record.HexDump());
  line += ",\"station\":" + StationValue(record.Station());
  if (origins) {
    line += ",\"stations\":[";
    for (const RecordOrigin& origin : *origins) {
      if (&origin != &origins->front()) line += ',';
      line += "{\"station\":" + StationValue(*origin.station) + ",\"file\":" + JsonPathString(*origin.file) + '}';
    }
    line += ']';
  }
  line += ",\"values\":[";
  bool first = true;
  for (const double value : record.Values()) {
    if (!first) line += ',';
    first = false;
    line += JsonNumber(value);
  }
  line += "]}";
  return line;
}

void WriteJsonl(std::ostream& out, const Records& records, bool withOrigins) {
  const std::int64_t count = records.RecordCount();
  for (std::int64_t n = 1; n <= count; ++n) {
    const std::vector<RecordOrigin> origins = withOrigins ? records.Origins(n) : std::vector<RecordOrigin>{};
    const std::string line = JsonlLine(records.At(n), n, withOrigins ? &origins : nullptr);
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.put('\n');
  }
}

}  // namespace corvane
