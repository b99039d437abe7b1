#include "limits_report.h"

#include <cmath>
#include <string>
#include <string_view>

#include "limit_scan.h"
#include "value_text.h"

namespace corvane {

namespace {

std::string_view TrimmedUtc(std::string_view utc) {
  while (!utc.empty() && utc.front() == ' ') utc.remove_prefix(1);
  while (!utc.empty() && utc.back() == ' ') utc.remove_suffix(1);
  return utc;
}

// Lines are collected into blocks before they are written.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

}  // namespace

void WriteLimitsReport(std::ostream& out, const Records& records, const LimitSet& limits, char decimalSeparator) {
  std::string block = "Record;UTC;Channel;Value;Crossed;Limit;\r\n";
  ForEachLimitHit(records, limits, 1, records.RecordCount(), [&](const LimitHit& hit) {
    block += std::to_string(hit.record);
    block += ';';
    block += TrimmedUtc(records.At(hit.record).Utc());
    block += ';';
    block += ChannelTable[static_cast<std::size_t>(hit.channel)].name;
    block += ';';
    block += GeneralNumberText(hit.value, decimalSeparator);
    block += ';';
    block += LimitCrossedName(hit.check.crossed);
    block += ';';
    if (!std::isnan(hit.check.limit)) block += GeneralNumberText(hit.check.limit, decimalSeparator);
    block += ";\r\n";
    if (block.size() >= kBlockBytes) {
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
      block.clear();
      if (!out) return false;  // a full disk: the stream tells
    }
    return true;
  });
  out.write(block.data(), static_cast<std::streamsize>(block.size()));
}

}  // namespace corvane
