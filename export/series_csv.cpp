#include "series_csv.h"

#include <string>
#include <string_view>

#include "value_text.h"

namespace corvane {

namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == ';')) text.remove_suffix(1);
  return text;
}

}  // namespace

void WriteSeriesCsv(std::ostream& out, const Records& records, const std::vector<int>& channels,
                    const std::vector<SeriesRun>& runs, char decimalSeparator) {
  std::string line = "Record;Time";
  for (const int channel : channels) {
    const Channel& c = ChannelTable[static_cast<std::size_t>(channel)];
    line += ';';
    line += c.name;
    if (!c.unit.empty()) line.append(" [").append(c.unit).append("]");
  }
  out << line << '\n';
  for (const SeriesRun& run : runs) {
    for (std::int64_t n = run.first; n <= run.last; ++n) {
      const TelemetryRecord record = records.At(n);
      const std::array<double, kChannelSlots> values = record.Values();
      line = std::to_string(n);
      line += ';';
      line += Trimmed(record.Utc());
      for (const int channel : channels) {
        line += ';';
        line += GeneralNumberText(values[static_cast<std::size_t>(channel)], decimalSeparator);
      }
      out << line << '\n';
    }
  }
}

}  // namespace corvane
