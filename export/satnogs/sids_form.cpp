#include "satnogs/sids_form.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "satnogs/iso_utc.h"

namespace corvane {

std::string HemisphereDegrees(double degrees, char positive, char negative) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", std::fabs(degrees));
  std::string value(text);
  while (value.back() == '0') value.pop_back();
  if (value.back() == '.') value.pop_back();
  return value + (degrees < 0 ? negative : positive);
}

std::string FormValue(std::string_view text) {
  std::string value;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~') {
      value += c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      value += escaped;
    }
  }
  return value;
}

std::string SidsFormBody(const SidsStation& station, std::int64_t receivedMs, std::span<const std::uint8_t> ax25) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(ax25.size() * 2);
  for (const std::uint8_t byte : ax25) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return "noradID=" + FormValue(station.noradId) + "&source=" + FormValue(station.callsign) +
         "&timestamp=" + FormValue(IsoUtc(receivedMs, true)) + "&frame=" + hex + "&locator=longLat" +
         "&longitude=" + FormValue(HemisphereDegrees(station.longitude, 'E', 'W')) +
         "&latitude=" + FormValue(HemisphereDegrees(station.latitude, 'N', 'S')) +
         "&version=" + FormValue(station.version);
}

}  // namespace corvane
