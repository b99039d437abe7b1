// The SatNOGS lines of conf.ini: where the DB and the SiDS endpoint are, the
// spacecraft's NORAD ID, and the station's call sign and position that a
// forwarded frame carries. Read with the same line rules as the other keys
// (any case, comments, the last line wins; the user's file after the one
// beside the program).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

inline constexpr std::string_view kPublicDbUrl = "https://db.satnogs.org";
inline constexpr std::string_view kPublicSidsUrl = "https://db.satnogs.org/api/telemetry/";

struct SatnogsSettings {
  std::string dbUrl{kPublicDbUrl};      // SATNOGS_DB_URL, no "/" at its end
  std::string sidsUrl{kPublicSidsUrl};  // SIDS_URL
  std::string noradId;                  // SATNOGS_NORAD_ID, digits; empty when unset
  std::string callsign;                 // STATION_CALLSIGN
  std::optional<double> latitude;       // STATION_LATITUDE, degrees north (south negative)
  std::optional<double> longitude;      // STATION_LONGITUDE, degrees east (west negative)
  // "FILE:LINE: reason" of every value not in its form (the key stays unset).
  std::vector<std::string> problems;
};

// Applies one line of `file` (for problems, with its line number).
void ApplySatnogsSettingsLine(SatnogsSettings& settings, std::string_view line, const std::string& file,
                              std::size_t lineNumber);
SatnogsSettings ReadSatnogsSettings(const std::vector<std::string>& paths);

// The first key forwarding frames needs that `settings` lacks
// (STATION_CALLSIGN, STATION_LATITUDE, STATION_LONGITUDE, SATNOGS_NORAD_ID);
// empty when none is missing.
std::string MissingForwardingKey(const SatnogsSettings& settings);

// conf.ini beside the running program, then the user's.
std::vector<std::string> ProgramSettingsPaths();

// Whether `text` is a NORAD catalogue number: 1 to 9 digits.
bool IsNoradId(std::string_view text);

// "45.678", "-45.678", "45.678N" or "45.678 S" as degrees, north or east
// positive; `positive`/`negative` are the letters of the two hemispheres.
// Nothing when it is not a number within `limit` degrees.
std::optional<double> ParseDegrees(std::string_view text, char positive, char negative, double limit);

}  // namespace corvane
