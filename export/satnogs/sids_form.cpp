/*
 * Builds the URL-encoded form body posted to SiDS. The frame goes as upper-case hex, the time
 * always has milliseconds, and the position is written as unsigned degrees with a hemisphere
 * letter.
 */
#include "satnogs/sids_form.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "satnogs/iso_utc.h"
#include "percent_encoding.h"

namespace corvane {

std::string HemisphereDegrees(double degrees, char positive, char negative) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", std::fabs(degrees));
  // Trailing zeros of the six decimals are removed, then a bare point. In longitude, -45.5 gives
  // "45.5W" and 0 gives "0E".
  std::string value(text);
  while (value.back() == '0') value.pop_back();
  if (value.back() == '.') value.pop_back();
  return value + (degrees < 0 ? negative : positive);
}

std::string FormValue(std::string_view text) { return PercentEncoded(text); }

std::string SidsFormBody(const SidsStation& station, std::int64_t receivedMs, std::span<const std::uint8_t> ax25) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(ax25.size() * 2);
  for (const std::uint8_t byte : ax25) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  // Hex digits and the fixed names need no percent-encoding; only the free values go through
  // FormValue.
  return "noradID=" + FormValue(station.noradId) + "&source=" + FormValue(station.callsign) +
         "&timestamp=" + FormValue(IsoUtc(receivedMs, true)) + "&frame=" + hex + "&locator=longLat" +
         "&longitude=" + FormValue(HemisphereDegrees(station.longitude, 'E', 'W')) +
         "&latitude=" + FormValue(HemisphereDegrees(station.latitude, 'N', 'S')) +
         "&version=" + FormValue(station.version);
}

}  // namespace corvane
