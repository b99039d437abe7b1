// The search of 1,000,000 records for values out of the default limits, the
// only one in the last record: the work of the window's index of anomalies
// (on its background job), and what a jump would cost without that index.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_store.h"
#include "limit_scan.h"

namespace {

using corvane::bench::kRecords;

void BM_SearchOfAllRecords(benchmark::State& state) {
  const corvane::LimitSet limits = corvane::bench::DefaultLimits();
  const auto records = corvane::bench::Store(limits);
  for (auto _ : state) {
    const std::vector<std::int64_t> found = corvane::FindAnomalousRecords(*records, limits, 1, kRecords);
    if (found != std::vector<std::int64_t>{kRecords}) state.SkipWithError("wrong anomalies");
    benchmark::DoNotOptimize(found);
  }
  state.counters["limited_channels"] = static_cast<double>(limits.Limited().size());
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_SearchOfAllRecords)->Unit(benchmark::kMillisecond);

}  // namespace
