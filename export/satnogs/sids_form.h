// A frame as a SiDS (Simple Downlink Share Convention) submission, the form
// SatNOGS DB's telemetry endpoint takes from ground stations: the fields
// noradID, source (the station's call sign), timestamp (the reception time,
// "YYYY-MM-DDTHH:MM:SS.mmmZ"), frame (the AX.25 frame in upper-case hex),
// locator ("longLat"), longitude ("12.345E"), latitude ("45.678N") and
// version, as application/x-www-form-urlencoded.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace corvane {

struct SidsStation {
  std::string noradId;
  std::string callsign;
  double latitude = 0;   // north positive
  double longitude = 0;  // east positive
  std::string version;   // the program's
};

std::string SidsFormBody(const SidsStation& station, std::int64_t receivedMs, std::span<const std::uint8_t> ax25);

// "12.345E" / "45.678S": degrees without sign, up to six decimals, the hemisphere.
std::string HemisphereDegrees(double degrees, char positive, char negative);

// Percent-encoding of a form field's value.
std::string FormValue(std::string_view text);

}  // namespace corvane
