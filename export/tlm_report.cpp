#include "tlm_report.h"

#include "byte_readers.h"
#include "value_text.h"

namespace corvane {

namespace {

constexpr int kRuleLength = 55;

// Both channels of a pair keep their columns even when a piece is empty; a
// piece longer than its column pushes the rest of the line to the right.
void AppendChannelLine(std::string& report, const ChannelTexts& left, const ChannelTexts& right) {
  report += PadRight(left.name, 32);
  report += PadRight(left.value, 10);
  report += PadRight(left.unit, 10);
  report += " |  ";
  report += PadRight(right.name, 32);
  report += PadRight(right.value, 10);
  report += PadRight(right.unit, 8);
  report += "\r\n";
}

}  // namespace

GridTexts CaptionTexts() {
  GridTexts grid;
  for (int index = 0; index < kChannelSlots; ++index) {
    if (const Channel* channel = FindChannel(index)) {
      ChannelTexts& texts = grid[static_cast<std::size_t>(index)];
      texts.name = channel->name;
      texts.unit = channel->unit;
    }
  }
  return grid;
}

GridTexts RecordTexts(const TelemetryRecord& record, char decimalSeparator) {
  GridTexts grid = CaptionTexts();
  for (int index = 0; index < kChannelSlots; ++index)
    grid[static_cast<std::size_t>(index)].value = GridValueText(record, index, decimalSeparator);
  return grid;
}

// Pairs start at every even index up to 100, so channel 102 is in no line.
std::string TlmReport(const GridTexts& grid) {
  std::string report = kTlmTitle;
  report += "\r\n";
  report.append(kRuleLength, '=');
  report += "\r\n\r\n";
  for (std::size_t i = 0; i + 1 < grid.size(); i += 2) AppendChannelLine(report, grid[i], grid[i + 1]);
  return report;
}

}  // namespace corvane
