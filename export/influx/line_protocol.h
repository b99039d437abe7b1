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

// The time of each record's point, in ns since 1970. Records that share a
// time stamp and station are kept apart by their position among them, added
// in ns, so that sending the same records again writes the same points. A
// point's time depends on the records before it: one instance sees every
// record, in order.
class PointTimes {
 public:
  // None for a record without a time stamp, which makes no point.
  std::optional<std::int64_t> Next(const TelemetryRecord& record);
  std::uint64_t Points() const { return points_; }
  std::uint64_t WithoutTime() const { return withoutTime_; }

 private:
  using Key = std::pair<std::int64_t, std::string>;  // ms and station
  std::uint32_t NextPosition(std::int64_t ms, const std::string& station);

  std::string lastUtc_;
  std::optional<std::int64_t> lastMs_;
  bool started_ = false;
  std::uint64_t points_ = 0, withoutTime_ = 0;
  // The positions handed out for recent time stamps: records of one time
  // stamp come close together, so only the latest keys are remembered and
  // memory stays bounded on logs of millions of records.
  std::map<Key, std::uint32_t> positions_;
  std::deque<std::map<Key, std::uint32_t>::iterator> positionOrder_;
  std::map<Key, std::uint32_t>::iterator last_;  // the last record's, if hasLast_
  bool hasLast_ = false;
};

// The line of a point whose time is known. Any record may come in any
// order, so several instances can write the lines of one run's records
// between them.
class PointText {
 public:
  explicit PointText(std::string_view measurement = kInfluxMeasurement);
  // Appends the record's line (with its "\n") to `text`. `source`: "log",
  // "tnc" or "satnogs".
  void Append(std::string& text, const TelemetryRecord& record, std::string_view source, std::int64_t ns);
  std::uint64_t NonFiniteValues() const { return nonFiniteValues_; }

 private:
  static constexpr std::size_t kKeyRoom = 32;
  struct Field {
    int channel;
    std::array<char, kKeyRoom> keyAndEquals;  // "batt0_volt=", copied whole
    std::size_t keySize;
    bool whole;  // written as an integer
  };
  char* PutFields(char* at, const std::array<double, kChannelSlots>& values);
  char* PutTime(char* at, std::int64_t ns);

  std::string measurement_;  // escaped for the line protocol
  std::vector<Field> fields_;
  std::vector<char> line_;  // room for the longest line
  std::size_t fixedRoom_;   // of line_: all but the head and the file field
  std::uint64_t nonFiniteValues_ = 0;
  // The texts of the last record's run, which the next record most often
  // shares: the point's head, the file field and the time's ms.
  std::string headSource_, headStation_, head_;  // "qt7orb1,source=log"
  std::string lastFile_, fileField_;  // "record_file=\"…\" "
  bool started_ = false;
  std::int64_t lastMs_ = -1;
  std::array<char, 24> msDigits_{};
  std::size_t msDigitsSize_ = 0;
};

// Writes records as points, one line each, on one thread.
class PointWriter {
 public:
  explicit PointWriter(std::string_view measurement = kInfluxMeasurement) : text_(measurement) {}
  // Appends the record's line (with its "\n") to `text`; nothing for a
  // record without a time stamp. `source`: "log", "tnc" or "satnogs".
  void Append(std::string& text, const TelemetryRecord& record, std::string_view source) {
    if (const std::optional<std::int64_t> ns = times_.Next(record)) text_.Append(text, record, source, *ns);
  }
  PointTally Tally() const { return {times_.Points(), times_.WithoutTime(), text_.NonFiniteValues()}; }

 private:
  PointTimes times_;
  PointText text_;
};

}  // namespace corvane
