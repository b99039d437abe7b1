/*
 * Writes the chosen channels of the chosen record runs as lines separated by semicolons. A header
 * gives each channel's name, with its unit in brackets, then each record gives its number, its
 * cleaned time and each channel's value written with the given decimal separator.
 */
#include "series_csv.h"

#include <string>
#include <string_view>

#include "field_helpers.h"
#include "value_text.h"

namespace corvane {

namespace {

// The time cell: no blanks at its ends, and no ";" at its end that would
// open a column of its own.
std::string_view TimeCell(std::string_view text) {
  text = TrimBlanks(text);
  while (text.ends_with(';')) text = TrimBlanks(text.substr(0, text.size() - 1));
  return text;
}

}  // namespace

void WriteSeriesCsv(std::ostream& out, const Records& records, const std::vector<int>& channels,
                    const std::vector<SeriesRun>& runs, char decimalSeparator) {
  std::string line = "Record;Time";
  for (const int channel : channels) {
    // Each channel number must be a valid index into ChannelTable and into the values array; it is
    // not checked here.
    const Channel& c = ChannelTable[static_cast<std::size_t>(channel)];
    line += ';';
    line += c.name;
    if (!c.unit.empty()) line.append(" [").append(c.unit).append("]");
  }
  out << line << '\n';
  for (const SeriesRun& run : runs) {
    // Runs are inclusive at both ends; a run with first greater than last writes no lines.
    for (std::int64_t n = run.first; n <= run.last; ++n) {
      const TelemetryRecord record = records.At(n);
      const std::array<double, kChannelSlots> values = record.Values();
      line = std::to_string(n);
      line += ';';
      line += TimeCell(record.Utc());
      for (const int channel : channels) {
        line += ';';
        line += GeneralNumberText(values[static_cast<std::size_t>(channel)], decimalSeparator);
      }
      out << line << '\n';
    }
  }
}

}  // namespace corvane
