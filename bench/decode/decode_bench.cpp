// DecodeLogFile from a file into a fresh record store, as one Open of a large
// log does, and without a store, as the command line's summary does. The log (at least 100 MB) is generated once into a temporary file
// before anything is timed.
//
// The store keeps most frames as differences from a reference frame;
// DecodeLogFile/120MB/portable compares frames the way a processor without
// AVX-512 does.
//
// Counters: bytes_per_second and MB/s (10^6 bytes) of log read, records/s,
// store_B/record (the store's own account of its memory) and rss_B/record
// (resident memory the process gained during the decode).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "frame_differences.h"
#include "input_feed.h"
#include "log_decoder.h"
#include "logsynth.h"

namespace {

constexpr std::uint64_t kLogBytes = 120'000'000;

class TemporaryLog {
 public:
  TemporaryLog()
      : path_(std::filesystem::temp_directory_path() / ("corvane_decode_bench_" + std::to_string(::getpid()) + ".kss")) {
    stats_ = corvane::logsynth::WriteLogFile({.records = 0, .targetBytes = kLogBytes, .seed = 42}, path_.string());
  }
  ~TemporaryLog() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  TemporaryLog(const TemporaryLog&) = delete;
  TemporaryLog& operator=(const TemporaryLog&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  const corvane::logsynth::LogStats& Stats() const { return stats_; }

 private:
  std::filesystem::path path_;
  corvane::logsynth::LogStats stats_;
};

std::uint64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t sizePages = 0, residentPages = 0;
  statm >> sizePages >> residentPages;
  return residentPages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

void DecodeLogFile(benchmark::State& state, const TemporaryLog* log) {
  std::uint64_t records = 0;
  std::uint64_t storeBytes = 0;
  std::uint64_t rssGrowth = 0;
  for (auto _ : state) {
    const std::uint64_t residentBefore = ResidentBytes();
    std::optional<corvane::Records> store(std::in_place);
    corvane::LogDecoder decoder(*store);
    const corvane::FileSummary summary = corvane::DecodeFile(decoder, log->Path().string());
    state.PauseTiming();
    if (!summary.ok() || summary.records != log->Stats().records) {
      state.SkipWithError("the decoder did not take every record of the log");
      break;
    }
    records = summary.records;
    storeBytes = store->MemoryBytes();
    rssGrowth = std::max(rssGrowth, ResidentBytes() - residentBefore);
    store.reset();
    // Hand the freed store back to the system, so that the next iteration's
    // growth is measured from the same start.
    ::malloc_trim(0);
    state.ResumeTiming();
  }
  const double bytes = static_cast<double>(log->Stats().bytes);
  const double iterations = static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes * iterations));
  state.counters["MB/s"] = benchmark::Counter(bytes * iterations / 1e6, benchmark::Counter::kIsRate);
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(records) * iterations, benchmark::Counter::kIsRate);
  state.counters["records"] = static_cast<double>(records);
  if (records > 0) {
    state.counters["store_B/record"] = static_cast<double>(storeBytes) / static_cast<double>(records);
    state.counters["rss_B/record"] = static_cast<double>(rssGrowth) / static_cast<double>(records);
  }
}

void DecodeLogFilePortably(benchmark::State& state, const TemporaryLog* log) {
  using corvane::frame_differences::UnitPath;
  corvane::frame_differences::UsePath(UnitPath::Portable);
  DecodeLogFile(state, log);
  corvane::frame_differences::UsePath(corvane::frame_differences::FastestUnitPath());
}

// The summary's decode: every record counted, none kept.
void DecodeWithoutStore(benchmark::State& state, const TemporaryLog* log) {
  for (auto _ : state) {
    corvane::LogDecoder decoder(static_cast<corvane::DecodeObserver*>(nullptr));
    const corvane::FileSummary summary = corvane::DecodeFile(decoder, log->Path().string());
    if (!summary.ok() || summary.records != log->Stats().records) {
      state.SkipWithError("the decoder did not count every record of the log");
      break;
    }
  }
  const double bytes = static_cast<double>(log->Stats().bytes) * static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const TemporaryLog log;
  std::printf("log: %llu bytes, %llu frames, %llu records, %llu pointing records, %llu rejected frames\n",
              static_cast<unsigned long long>(log.Stats().bytes), static_cast<unsigned long long>(log.Stats().frames),
              static_cast<unsigned long long>(log.Stats().records),
              static_cast<unsigned long long>(log.Stats().pointingRecords),
              static_cast<unsigned long long>(log.Stats().rejectedFrames));
  benchmark::RegisterBenchmark("DecodeLogFile/120MB", DecodeLogFile, &log)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(3.0);
  benchmark::RegisterBenchmark("DecodeLogFile/120MB/portable", DecodeLogFilePortably, &log)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(3.0);
  benchmark::RegisterBenchmark("DecodeWithoutStore/120MB", DecodeWithoutStore, &log)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(3.0);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
