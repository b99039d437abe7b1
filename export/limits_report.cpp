/*
 * Writes limits-report CSV lines. For each limited channel of a record whose check is not Within,
 * AppendLine adds the record number, trimmed time stamp, channel name, value, crossed name and
 * limit, each followed by ';'.
 */
#include "limits_report.h"

#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "field_helpers.h"
#include "limit_scan.h"
#include "value_text.h"

namespace corvane {

namespace {

// Lines are collected into blocks before they are written.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

void AppendLine(std::string& text, std::int64_t record, std::string_view utc, const LimitHit& hit, char decimalSeparator) {
  text += std::to_string(record);
  text += ';';
  text += TrimBlanks(utc);
  text += ';';
  text += ChannelTable[static_cast<std::size_t>(hit.channel)].name;
  text += ';';
  text += GeneralNumberText(hit.value, decimalSeparator);
  text += ';';
  text += LimitCrossedName(hit.check.crossed);
  text += ';';
  // A NaN limit leaves this field empty but keeps its ';'.
  if (!std::isnan(hit.check.limit)) text += GeneralNumberText(hit.check.limit, decimalSeparator);
  text += ";\r\n";
}

}  // namespace

std::string_view LimitsReportHeader() { return "Record;UTC;Channel;Value;Crossed;Limit;\r\n"; }

void AppendLimitsReportLines(std::string& text, const TelemetryRecord& record, std::int64_t number,
                             const LimitSet& limits, char decimalSeparator) {
  // Values are decoded once per record and then indexed by channel.
  const std::array<double, kChannelSlots> values = record.Values();
  for (const int channel : limits.Limited()) {
    const double value = values[static_cast<std::size_t>(channel)];
    const LimitCheck check = CheckValue(limits.Of(channel), value);
    // Lines come out in the order that Limited() gives the channels.
    if (check.level != LimitLevel::Within) AppendLine(text, number, record.Utc(), {number, channel, value, check}, decimalSeparator);
  }
}

}  // namespace corvane
