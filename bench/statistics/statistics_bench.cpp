// The statistics line under the chart for 1,000,000 records in view (target
// at most 50 ms): the values alone, and a channel read from the record store
// and then summed up, as the window does on every zoom and pan.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "records.h"
#include "series_statistics.h"

namespace {

constexpr std::int64_t kRecords = 1'000'000;
constexpr int kChannel = 33;

// A slow wave with a NaN every thousandth value.
std::vector<double> Values() {
  std::vector<double> values(kRecords);
  for (std::int64_t i = 0; i < kRecords; ++i)
    values[static_cast<std::size_t>(i)] =
        i % 1000 == 999 ? std::numeric_limits<double>::quiet_NaN() : 7.4 + std::sin(static_cast<double>(i) * 1e-3);
  return values;
}

void BM_StatisticsOfValues(benchmark::State& state) {
  const std::vector<double> values = Values();
  for (auto _ : state) benchmark::DoNotOptimize(corvane::ComputeStatistics(values));
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_StatisticsOfValues)->Unit(benchmark::kMillisecond);

void BM_StatisticsFromStore(benchmark::State& state) {
  corvane::Records records;
  records.BeginFile("bench.kss");
  records.SetUtc(" 2015-06-09 18:01:22.123 UTC");
  const std::array<std::uint8_t, 8> frame{};
  std::array<double, corvane::kChannelSlots> row{};
  const std::vector<double> values = Values();
  for (const double v : values) {
    row[kChannel] = v;
    records.Append(frame, row);
  }
  std::vector<double> buffer;
  for (auto _ : state) {
    buffer.resize(kRecords);
    records.CopyChannel(kChannel, 1, buffer);
    benchmark::DoNotOptimize(corvane::ComputeStatistics(buffer));
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_StatisticsFromStore)->Unit(benchmark::kMillisecond);

}  // namespace
