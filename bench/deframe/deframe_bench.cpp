// KissReader::Feed over a generated log held in memory (about 30 MB, read in
// blocks of 1 MiB as the decoder reads a file), frames handed to a handler
// that only counts them: the deframer's own speed, once per scan path the
// processor runs. Counter: MB/s (10^6 bytes of log a second).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "kiss_reader.h"
#include "logsynth.h"

namespace {

class CountingHandler : public corvane::FrameHandler {
 public:
  void OnFrame(const corvane::Frame& frame) override {
    ++frames;
    lastByte += frame.bytes.empty() ? 0 : frame.bytes.back();
  }
  std::uint64_t frames = 0;
  std::uint64_t lastByte = 0;
};

void Deframe(benchmark::State& state, const corvane::logsynth::GeneratedLog* log, corvane::KissScanPath path) {
  corvane::KissReader reader;
  if (!reader.UseScanPath(path)) {
    state.SkipWithError("the processor cannot run this path");
    return;
  }
  const std::span<const std::uint8_t> bytes(log->bytes);
  constexpr std::size_t kBlock = 1u << 20;
  for (auto _ : state) {
    CountingHandler handler;
    reader.Reset();
    for (std::size_t at = 0; at < bytes.size(); at += kBlock)
      reader.Feed(bytes.subspan(at, std::min(kBlock, bytes.size() - at)), handler);
    reader.Finish(handler);
    if (handler.frames != log->stats.frames) {
      state.SkipWithError("the deframer did not find every frame");
      break;
    }
    benchmark::DoNotOptimize(handler.lastByte);
  }
  const double total = static_cast<double>(bytes.size()) * static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(total));
  state.counters["MB/s"] = benchmark::Counter(total / 1e6, benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const auto log = corvane::logsynth::GenerateLog({.records = 0, .targetBytes = 30'000'000, .seed = 42});
  std::printf("log: %zu bytes, %llu frames; readers use the %s path\n", log.bytes.size(),
              static_cast<unsigned long long>(log.stats.frames),
              std::string(corvane::KissScanPathName(corvane::FastestKissScanPath())).c_str());
  for (const corvane::KissScanPath path : corvane::BuiltKissScanPaths()) {
    if (!corvane::ProcessorRuns(path)) {
      std::printf("%s: not run, the processor lacks it\n", std::string(corvane::KissScanPathName(path)).c_str());
      continue;
    }
    benchmark::RegisterBenchmark(("Deframe/" + std::string(corvane::KissScanPathName(path))).c_str(), Deframe, &log, path)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
