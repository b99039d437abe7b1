// Records as points of InfluxDB's line protocol: measurement "qt7orb1" (or
// conf.ini's INFLUX_MEASUREMENT),
// the tags "source" and "station" (when known), one field per channel that
// holds a value, named after its CSV header in lower snake case, the
// record's file as a string field, and the record's UTC time in ns.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records.h"

namespace corvane {

inline constexpr std::string_view kInfluxMeasurement = "qt7orb1";

// "Batt0 Volt" → "batt0_volt", "daughter_aPwrBusV" → "daughter_a_pwr_bus_v",
// "Gyro #1" → "gyro_1".
std::string InfluxFieldKey(std::string_view channelName);

// What the points left out, for the message at the end of a run.
struct PointTally {
  std::uint64_t points = 0;
  std::uint64_t withoutTime = 0;       // records without a time stamp: no point
  std::uint64_t nonFiniteValues = 0;   // NaN and infinite values: no field
};

// Writes records as points, one line each. Records that share a time stamp
// and station are kept apart by their position among them, added in ns, so
// that sending the same records again writes the same points.
class PointWriter {
 public:
  explicit PointWriter(std::string_view measurement = kInfluxMeasurement);
  // Appends the record's line (with its "\n") to `text`; nothing for a
  // record without a time stamp. `source`: "log", "tnc" or "satnogs".
  void Append(std::string& text, const TelemetryRecord& record, std::string_view source);
  const PointTally& Tally() const { return tally_; }

 private:
  static constexpr std::size_t kKeyRoom = 32;
  struct Field {
    int channel;
    std::array<char, kKeyRoom> keyAndEquals;  // "batt0_volt=", copied whole
    std::size_t keySize;
    bool whole;  // written as an integer
  };
  std::uint32_t NextPosition(std::int64_t ms, const std::string& station);
  char* PutFields(char* at, const std::array<double, kChannelSlots>& values);

  std::string measurement_;  // escaped for the line protocol
  std::vector<Field> fields_;
  std::vector<char> fieldText_;  // room for every field of a point
  PointTally tally_;
  // The texts of the last record's run, which the next record most often
  // shares: its time stamp, the point's head and the file field.
  std::string lastUtc_;
  std::optional<std::int64_t> lastMs_;
  std::string headSource_, headStation_, head_;  // "qt7orb1,source=log"
  std::string lastFile_, fileField_;  // "record_file=\"…\" "
  bool started_ = false;
  // The positions handed out for recent time stamps: records of one time
  // stamp come close together, so only the latest keys are remembered and
  // memory stays bounded on logs of millions of records.
  std::map<std::pair<std::int64_t, std::string>, std::uint32_t> positions_;
  std::deque<std::map<std::pair<std::int64_t, std::string>, std::uint32_t>::iterator> positionOrder_;
};

}  // namespace corvane
