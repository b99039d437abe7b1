// The window's jump to the next anomaly over 1,000,000 records (target:
// under 50 ms): from record 1 to the only anomaly, in record 1,000,000, as
// "Next Anomaly" finds it (a look-up in the index of anomalies) and names
// its values for the status line. Also the index itself, built on its
// background job as the window does after a decode.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>

#include "limits/anomaly_index.h"
#include "bench_store.h"
#include "limit_scan.h"

namespace {

using corvane::bench::kRecords;

struct Indexed {
  std::shared_ptr<const corvane::LimitSet> limits =
      std::make_shared<const corvane::LimitSet>(corvane::bench::DefaultLimits());
  std::shared_ptr<const corvane::Records> records = corvane::bench::Store(*limits);
  corvane::ui::AnomalyIndex index;

  // Indexes every record, waiting in an event loop as the window would.
  void Build() {
    index.Reset(records, limits);
    QEventLoop loop;
    QObject::connect(&index, &corvane::ui::AnomalyIndex::Updated, &loop, [&] {
      if (index.Checked() == kRecords) loop.quit();
    });
    index.Extend(kRecords);
    if (index.Checked() < kRecords) loop.exec();
  }
};

void BM_IndexOfAllRecords(benchmark::State& state) {
  Indexed indexed;
  for (auto _ : state) indexed.Build();
  if (indexed.index.Anomalies() != std::vector<std::int64_t>{kRecords}) state.SkipWithError("wrong anomalies");
}
BENCHMARK(BM_IndexOfAllRecords)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_NextAnomalyOverAllRecords(benchmark::State& state) {
  Indexed indexed;
  indexed.Build();
  for (auto _ : state) {
    const std::optional<std::int64_t> next = indexed.index.After(1);
    if (next != kRecords) state.SkipWithError("wrong anomaly");
    benchmark::DoNotOptimize(corvane::RecordLimitHits(*indexed.records, *indexed.limits, *next));
  }
}
BENCHMARK(BM_NextAnomalyOverAllRecords)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
