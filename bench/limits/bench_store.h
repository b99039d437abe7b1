// 1,000,000 records for the limits benchmarks: every limited channel midway
// between its yellow limits, but for a red Batt0 Volt in the last record.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "limits_file.h"
#include "records.h"

namespace corvane::bench {

inline constexpr std::int64_t kRecords = 1'000'000;

inline LimitSet DefaultLimits() {
  LimitSet limits;
  std::vector<LimitsProblem> problems;
  ParseLimitsText(DefaultLimitsText(), "limits.ini", limits, problems);
  return limits;
}

inline std::shared_ptr<Records> Store(const LimitSet& limits) {
  auto records = std::make_shared<Records>();
  records->BeginFile("bench.kss");
  records->SetUtc(" 2015-06-09 18:01:22.123 UTC");
  const std::array<std::uint8_t, 8> frame{};
  std::array<double, kChannelSlots> row{};
  for (const int channel : limits.Limited()) {
    const ChannelLimits& l = limits.Of(channel);
    row[static_cast<std::size_t>(channel)] = (l.lowYellow + l.highYellow) / 2;
  }
  for (std::int64_t n = 1; n < kRecords; ++n) records->Append(frame, row);
  row[33] = 5;
  records->Append(frame, row);
  return records;
}

}  // namespace corvane::bench
