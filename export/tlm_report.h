// The TLM report: the record the grid shows, two channels to a line in
// fixed-width columns.
#pragma once

#include <array>
#include <string>

#include "channel_table.h"
#include "records.h"

namespace corvane {

// What the grid shows for one channel index; all empty for 88 to 99.
struct ChannelTexts {
  std::string name;
  std::string value;
  std::string unit;
};
using GridTexts = std::array<ChannelTexts, kChannelSlots>;

inline constexpr const char* kTlmTitle = "Corvane-A Telemetry Decoder - by the Corvane developers";

// The names and units of the channel table with empty value texts, as the grid
// shows them before a record is shown.
GridTexts CaptionTexts();
// The grid's texts with the values of one record.
GridTexts RecordTexts(const TelemetryRecord& record, char decimalSeparator);
// The whole report, every line ended by CR LF.
std::string TlmReport(const GridTexts& grid);

}  // namespace corvane
