// The jump to the next anomaly over 1,000,000 records (target: under 50 ms)
// with the default limits: the search of the whole store that builds the
// window's index of anomalies (and that a jump would need without it, at
// worst, with the only anomaly in the last record), and the jump itself, a
// look-up in that index.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "limit_scan.h"
#include "limits_file.h"
#include "records.h"

namespace {

constexpr std::int64_t kRecords = 1'000'000;

corvane::LimitSet DefaultLimits() {
  corvane::LimitSet limits;
  std::vector<corvane::LimitsProblem> problems;
  corvane::ParseLimitsText(corvane::DefaultLimitsText(), "limits.ini", limits, problems);
  return limits;
}

// Every limited channel midway between its yellow limits, but for a red
// Batt0 Volt in the last record.
std::unique_ptr<corvane::Records> Store(const corvane::LimitSet& limits) {
  auto records = std::make_unique<corvane::Records>();
  records->BeginFile("bench.kss");
  records->SetUtc(" 2015-06-09 18:01:22.123 UTC");
  const std::array<std::uint8_t, 8> frame{};
  std::array<double, corvane::kChannelSlots> row{};
  for (const int channel : limits.Limited()) {
    const corvane::ChannelLimits& l = limits.Of(channel);
    row[static_cast<std::size_t>(channel)] = (l.lowYellow + l.highYellow) / 2;
  }
  for (std::int64_t n = 1; n < kRecords; ++n) records->Append(frame, row);
  row[33] = 5;
  records->Append(frame, row);
  return records;
}

void BM_SearchOfAllRecords(benchmark::State& state) {
  const corvane::LimitSet limits = DefaultLimits();
  const auto records = Store(limits);
  for (auto _ : state) {
    const std::vector<std::int64_t> found = corvane::FindAnomalousRecords(*records, limits, 1, kRecords);
    if (found != std::vector<std::int64_t>{kRecords}) state.SkipWithError("wrong anomalies");
    benchmark::DoNotOptimize(found);
  }
  state.counters["limited_channels"] = static_cast<double>(limits.Limited().size());
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_SearchOfAllRecords)->Unit(benchmark::kMillisecond);

// An anomaly in every hundredth record: 10,000 in the index.
void BM_JumpInIndex(benchmark::State& state) {
  std::vector<std::int64_t> index;
  for (std::int64_t n = 100; n <= kRecords; n += 100) index.push_back(n);
  std::int64_t from = 1;
  for (auto _ : state) {
    const auto next = std::upper_bound(index.begin(), index.end(), from);
    from = next == index.end() ? 1 : *next;
    benchmark::DoNotOptimize(from);
  }
}
BENCHMARK(BM_JumpInIndex);

}  // namespace
