// corvane-cli on huge logs, as an operator runs it: the summary of one log,
// measured from outside the process.
//
//   EndlessFrame/N  N MB after one FEND and never another: one frame that
//                   keeps its first 512 positions, so the peak memory must
//                   not grow with N and the time must grow linearly.
//   RealisticLog/N  N MB from the log generator (about 4 million records per
//                   GB): throughput and the memory each record costs.
//
// The logs are written into the temporary folder before the timing starts
// and removed after. Counters: MB/s (10^6 bytes per second of wall time),
// cpu_MB/s (per second of the child's user and system time, which a busy
// machine does not distort), peak_RSS_MB (the child's maximum resident set)
// and, for the realistic log, RSS_B/record (peak resident memory above that
// of the same run on an empty log, per record).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "logsynth.h"

namespace {

namespace fs = std::filesystem;
constexpr std::uint64_t kMegabyte = 1'000'000;

struct ChildRun {
  bool ok = false;
  double wallSeconds = 0;
  double cpuSeconds = 0;
  double peakResidentBytes = 0;
  std::string out;
};

// Runs `corvane-cli LOG` with its summary going to a file; rusage of the
// child alone comes from wait4.
ChildRun RunCli(const fs::path& log) {
  const fs::path outPath = fs::temp_directory_path() / ("corvane_hostile_bench_" + std::to_string(::getpid()) + ".out");
  ChildRun run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0) ::_exit(127);
    ::execl(CORVANE_CLI, CORVANE_CLI, log.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child) return run;
  run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  run.peakResidentBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
  std::ifstream in(outPath);
  run.out.assign(std::istreambuf_iterator<char>(in), {});
  fs::remove(outPath);
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// The numbers of the summary's total row: bytes, frames, pointing records,
// records, cut-off frames, rejected frames.
std::vector<std::uint64_t> TotalRow(const std::string& summary) {
  std::istringstream lines(summary);
  std::vector<std::uint64_t> numbers;
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("total ")) continue;
    std::istringstream fields(line.substr(5));
    for (std::uint64_t n = 0; fields >> n;) numbers.push_back(n);
  }
  return numbers;
}

class TemporaryLog {
 public:
  explicit TemporaryLog(const std::string& name)
      : path_(fs::temp_directory_path() / ("corvane_hostile_" + name + "_" + std::to_string(::getpid()) + ".kss")) {}
  ~TemporaryLog() {
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  TemporaryLog(const TemporaryLog&) = delete;
  TemporaryLog& operator=(const TemporaryLog&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// FEND, a data frame's command byte and then `bytes` of content without a
// FEND, with an escape pair every few kilobytes.
void WriteEndlessFrame(const fs::path& path, std::uint64_t bytes) {
  std::vector<char> block(std::size_t{1} << 20);
  for (std::size_t i = 0; i < block.size(); ++i) {
    unsigned value = static_cast<unsigned>(i * 7 % 251);
    if (value == 0xC0 || value == 0xDB) value = 0x20;
    block[i] = static_cast<char>(value);
  }
  for (std::size_t i = 0; i + 1 < block.size(); i += 4096) {
    block[i] = static_cast<char>(0xDB);
    block[i + 1] = static_cast<char>(0xDC);
  }
  std::ofstream out(path, std::ios::binary);
  out.put(static_cast<char>(0xC0)).put(0);
  for (std::uint64_t written = 0; written < bytes; written += block.size())
    out.write(block.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(block.size(), bytes - written)));
}

void Report(benchmark::State& state, const ChildRun& run, double bytes, double peak) {
  state.SetIterationTime(run.wallSeconds);
  state.counters["MB/s"] = bytes / 1e6 / run.wallSeconds;
  state.counters["cpu_MB/s"] = bytes / 1e6 / run.cpuSeconds;
  state.counters["cpu_s"] = run.cpuSeconds;
  state.counters["peak_RSS_MB"] = peak / 1e6;
}

void EndlessFrame(benchmark::State& state) {
  const std::uint64_t bytes = static_cast<std::uint64_t>(state.range(0)) * kMegabyte;
  const TemporaryLog log("endless");
  WriteEndlessFrame(log.Path(), bytes);
  double peak = 0;
  for (auto _ : state) {
    const ChildRun run = RunCli(log.Path());
    const std::vector<std::uint64_t> total = TotalRow(run.out);
    // One frame, cut off by the end of the file, and no record.
    if (!run.ok || total.size() != 6 || total[1] != 1 || total[3] != 0 || total[4] != 1) {
      state.SkipWithError("corvane-cli did not see one cut-off frame");
      break;
    }
    peak = std::max(peak, run.peakResidentBytes);
    Report(state, run, static_cast<double>(bytes + 2), peak);
  }
}

void RealisticLog(benchmark::State& state) {
  const TemporaryLog empty("empty");
  std::ofstream(empty.Path()).close();
  const ChildRun baseline = RunCli(empty.Path());

  const TemporaryLog log("realistic");
  const corvane::logsynth::LogStats stats = corvane::logsynth::WriteLogFile(
      {.records = 0, .targetBytes = static_cast<std::uint64_t>(state.range(0)) * kMegabyte, .seed = 42},
      log.Path().string());
  double peak = 0;
  for (auto _ : state) {
    const ChildRun run = RunCli(log.Path());
    const std::vector<std::uint64_t> total = TotalRow(run.out);
    if (!baseline.ok || !run.ok || total.size() != 6 || total[3] != stats.records) {
      state.SkipWithError("corvane-cli did not take every record of the log");
      break;
    }
    peak = std::max(peak, run.peakResidentBytes);
    Report(state, run, static_cast<double>(stats.bytes), peak);
    state.counters["records"] = static_cast<double>(stats.records);
    state.counters["RSS_B/record"] = (peak - baseline.peakResidentBytes) / static_cast<double>(stats.records);
  }
}

}  // namespace

BENCHMARK(EndlessFrame)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(RealisticLog)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
