/*
 * Lists the distinct non-empty stations of a record's origins, comma-separated in the order first
 * seen, and puts "heard by " in front of that list for display.
 */
#include "record_stations.h"

#include <algorithm>
#include <vector>

namespace corvane {

std::string StationsText(std::span<const RecordOrigin> origins) {
  // Names are kept as pointers but compared by their text, so origins A, B, A give "A, B".
  std::vector<const std::string*> named;
  for (const RecordOrigin& origin : origins) {
    const std::string* station = origin.station;
    if (station->empty()) continue;
    if (std::none_of(named.begin(), named.end(), [&](const std::string* s) { return *s == *station; }))
      named.push_back(station);
  }
  std::string text;
  for (const std::string* station : named) text += (text.empty() ? "" : ", ") + *station;
  return text;
}

std::string StationsText(const Records& records, std::int64_t position) {
  return StationsText(records.Origins(position));
}

std::string HeardByText(const Records& records, std::int64_t position) {
  const std::string stations = StationsText(records, position);
  // An empty list stays empty rather than becoming a bare "heard by ".
  return stations.empty() ? stations : "heard by " + stations;
}

}  // namespace corvane
