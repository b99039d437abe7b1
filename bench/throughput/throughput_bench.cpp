// Whole-process throughput of corvane-cli beside `cat` on one big log, in the
// same run, so that a busy machine slows both alike.
//
//   throughput_bench [--records N] [--runs K] [--log PATH] [--cli PATH] [--baseline-cli PATH]
//                    [--decode-bench PATH]
//
// Generates a log of N records (default 400,000, about 112 MB) unless --log
// names one, reads it twice to have it in the page cache, then runs K rounds
// (default 5) of: `cat LOG`, `corvane-cli LOG`, `corvane-cli --csv - LOG`,
// `corvane-cli --jsonl - LOG`, `corvane-cli --merge-duplicates LOG` (the
// decode into the record store with the duplicate index), output to /dev/null. Prints per command the
// median MB/s (10^6 bytes of log a second, wall time of the whole process),
// its share of cat's, the spread over the rounds, the MB/s of the process's
// user and system time (less sensitive to other load on the machine), and
// the peak resident memory of the process, also per record. Then runs bench/decode/decode_bench
// (decode into the record store, its own generated log of about 120 MB) with
// K repetitions and reports its median MB/s and memory counters.
// --baseline-cli adds the four corvane-cli runs of another build to every
// round, for a before-and-after comparison under the same load.
// Last, it times making as much fresh memory resident as the merged decode's
// peak, after 5 s idle and again right after: the floor that the supply of
// fresh pages sets for a decode that keeps every record, which on some
// virtual machines is many times slower when memory has been idle.
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "input_feed.h"
#include "log_decoder.h"
#include "logsynth.h"

namespace {

namespace fs = std::filesystem;

struct Options {
  std::uint64_t records = 400'000;
  int runs = 5;
  std::string log;
  std::string cli;
  std::string baselineCli;  // another build's corvane-cli, run in the same rounds
  std::string decodeBench;
};

struct Timed {
  double seconds = 0;
  double cpuSeconds = 0;  // user and system time of the child
  long peakKiB = 0;  // ru_maxrss of the child
  std::string output;  // standard output when captured
};

[[noreturn]] void Fail(const std::string& message) { throw std::runtime_error(message); }

// A generated log, removed however the run ends.
class TemporaryLog {
 public:
  explicit TemporaryLog(fs::path path) : path_(std::move(path)) {}
  ~TemporaryLog() {
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  TemporaryLog(const TemporaryLog&) = delete;
  TemporaryLog& operator=(const TemporaryLog&) = delete;

 private:
  fs::path path_;
};

// Runs argv as a child with standard output to /dev/null (or captured), and
// measures its wall time and peak resident memory. Any failure ends the run:
// a figure of a command that did not do its work would mislead.
Timed RunChild(const std::vector<std::string>& argv, bool capture = false) {
  int pipeFds[2] = {-1, -1};
  if (capture && ::pipe(pipeFds) != 0) Fail(std::string("pipe: ") + std::strerror(errno));
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) Fail(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    const int out = capture ? pipeFds[1] : ::open("/dev/null", O_WRONLY);
    ::dup2(out, STDOUT_FILENO);
    if (capture) ::close(pipeFds[0]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    std::fprintf(stderr, "throughput_bench: cannot run %s: %s\n", args[0], std::strerror(errno));
    ::_exit(127);
  }
  Timed timed;
  if (capture) {
    ::close(pipeFds[1]);
    char buffer[65536];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) timed.output.append(buffer, n);
    ::close(pipeFds[0]);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) Fail(std::string("wait4: ") + std::strerror(errno));
  timed.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  timed.peakKiB = usage.ru_maxrss;
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  timed.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    Fail(argv[0] + " failed (" +
         (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                            : "signal " + std::to_string(WTERMSIG(status))) +
         ")");
  return timed;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

void ReadThrough(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> block(1 << 20);
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
  }
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  const fs::path build = fs::canonical("/proc/self/exe").parent_path().parent_path().parent_path();
  o.cli = (build / "app" / "corvane-cli").string();
  o.decodeBench = (build / "bench" / "decode" / "decode_bench").string();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc)
      Fail("usage: throughput_bench [--records N] [--runs K] [--log PATH] [--cli PATH] [--baseline-cli PATH] "
           "[--decode-bench PATH]");
    const std::string value = argv[++i];
    if (arg == "--records") o.records = std::stoull(value);
    else if (arg == "--runs") o.runs = std::max(1, std::stoi(value));
    else if (arg == "--log") o.log = value;
    else if (arg == "--cli") o.cli = value;
    else if (arg == "--baseline-cli") o.baselineCli = value;
    else if (arg == "--decode-bench") o.decodeBench = value;
    else Fail("unknown option " + arg);
  }
  return o;
}

std::uint64_t CountRecords(const std::string& path) {
  corvane::Records store;
  corvane::LogDecoder decoder(store);
  const corvane::FileSummary summary = corvane::DecodeFile(decoder, path);
  if (!summary.ok()) Fail(path + ": " + summary.error);
  return summary.records;
}

void PrintRow(const std::string& what, double mbps, double catMbps, double low, double high, double cpuMbps,
              long peakKiB, std::uint64_t records) {
  std::printf("%-34s %8.0f %7.1f%% %8.0f-%-8.0f %9.0f %9.1f %10.1f\n", what.c_str(), mbps, 100 * mbps / catMbps, low,
              high, cpuMbps, peakKiB / 1024.0, records ? peakKiB * 1024.0 / static_cast<double>(records) : 0.0);
}

// decode_bench's median MB/s and its memory counters, from its JSON report.
void RunDecodeBench(const Options& o, double catMbps) {
  const Timed run = RunChild({o.decodeBench, "--benchmark_format=json", "--benchmark_repetitions=" + std::to_string(o.runs),
                              "--benchmark_report_aggregates_only=true"},
                             true);
  // The JSON follows a line about the log it generated.
  const std::size_t brace = run.output.find('{');
  if (brace == std::string::npos) Fail(o.decodeBench + " wrote no report");
  const auto report = nlohmann::json::parse(run.output.substr(brace));
  // With one repetition there are no aggregates, only the run itself.
  const std::string wanted = o.runs > 1 ? "median" : "";
  for (const auto& b : report.at("benchmarks")) {
    if (b.value("aggregate_name", "") != wanted) continue;
    const double mbps = b.at("MB/s").get<double>();
    const double records = b.value("records", 0.0);
    std::printf("%-34s %8.0f %7.1f%% %8s %-8s %9s %9.1f %10.1f\n", "decode_bench (record store)", mbps,
                100 * mbps / catMbps, "", "", "", run.peakKiB / 1024.0,
                records > 0 ? run.peakKiB * 1024.0 / records : 0.0);
    std::printf("  store_B/record %.1f, rss_B/record %.1f, %.0f records (%s)\n", b.value("store_B/record", 0.0),
                b.value("rss_B/record", 0.0), records, run.output.substr(0, run.output.find('\n')).c_str());
    return;
  }
  Fail(o.decodeBench + " reported no " + (wanted.empty() ? "run" : wanted));
}

// The child of the fresh-memory row: makes `bytes` of anonymous memory
// resident the way the store does (huge pages where the kernel gives them).
int TouchFreshMemory(std::size_t bytes) {
  void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) Fail(std::string("mmap: ") + std::strerror(errno));
  ::madvise(mapped, bytes, MADV_HUGEPAGE);
  auto* bytesAt = static_cast<volatile char*>(mapped);
  for (std::size_t at = 0; at < bytes; at += 4096) bytesAt[at] = 1;
  return 0;
}

// Seconds to make the merged decode's peak memory resident, cold (after 5 s
// idle) and warm (right after), as MB/s of log for comparison with its row.
void RunFreshMemory(const Options& o, long peakKiB, double logBytes) {
  const std::string self = fs::canonical("/proc/self/exe").string();
  const std::vector<std::string> argv = {self, "--touch-fresh-memory", std::to_string(peakKiB * 1024L)};
  std::vector<double> cold, warm;
  for (int run = 0; run < o.runs; ++run) {
    std::this_thread::sleep_for(std::chrono::seconds(5));
    cold.push_back(RunChild(argv).seconds);
    warm.push_back(RunChild(argv).seconds);
  }
  std::printf("fresh memory, %.0f MiB (the merged decode's peak): cold %.2f s (%.0f MB/s of log), warm %.2f s (%.0f MB/s)\n",
              peakKiB / 1024.0, Median(cold), logBytes / 1e6 / Median(cold), Median(warm),
              logBytes / 1e6 / Median(warm));
}

}  // namespace

int Run(int argc, char** argv) {
  const Options o = ParseOptions(argc, argv);
  for (const auto& program : {o.cli, o.decodeBench})
    if (::access(program.c_str(), X_OK) != 0) Fail(program + ": " + std::strerror(errno) + " (build it first)");

  std::string log = o.log;
  std::uint64_t records = 0;
  std::optional<TemporaryLog> generated;
  if (log.empty()) {
    log = (fs::temp_directory_path() / ("corvane_throughput_" + std::to_string(::getpid()) + ".kss")).string();
    generated.emplace(log);
    records = corvane::logsynth::WriteLogFile({.records = o.records, .targetBytes = 0, .seed = 1}, log).records;
  } else {
    records = CountRecords(log);
  }
  const double bytes = static_cast<double>(fs::file_size(log));
  std::printf("log: %s, %.0f bytes, %llu records%s\n", log.c_str(), bytes, static_cast<unsigned long long>(records),
              generated ? " (generated, seed 1)" : "");
  ReadThrough(log);
  ReadThrough(log);
  std::printf("load average before: %s\n", LoadAverage().c_str());

  struct Command {
    std::string what;
    std::vector<std::string> argv;
    std::vector<double> mbps;
    std::vector<double> cpuMbps;
    long peakKiB = 0;
  };
  std::vector<Command> commands = {
      {"cat LOG", {"cat", log}, {}, {}, 0},
      {"corvane-cli LOG", {o.cli, log}, {}, {}, 0},
      {"corvane-cli --csv - LOG", {o.cli, "--csv", "-", log}, {}, {}, 0},
      {"corvane-cli --jsonl - LOG", {o.cli, "--jsonl", "-", log}, {}, {}, 0},
      {"corvane-cli --merge-duplicates LOG", {o.cli, "--merge-duplicates", log}, {}, {}, 0},
  };
  if (!o.baselineCli.empty()) {
    commands.push_back({"baseline LOG", {o.baselineCli, log}, {}, {}, 0});
    commands.push_back({"baseline --csv - LOG", {o.baselineCli, "--csv", "-", log}, {}, {}, 0});
    commands.push_back({"baseline --jsonl - LOG", {o.baselineCli, "--jsonl", "-", log}, {}, {}, 0});
    commands.push_back({"baseline --merge-duplicates LOG", {o.baselineCli, "--merge-duplicates", log}, {}, {}, 0});
  }
  // Rounds rather than one command after another: a burst of load on the
  // shared machine then touches every command about alike.
  for (int round = 0; round < o.runs; ++round) {
    for (Command& c : commands) {
      const Timed t = RunChild(c.argv);
      c.mbps.push_back(bytes / 1e6 / t.seconds);
      c.cpuMbps.push_back(bytes / 1e6 / std::max(t.cpuSeconds, 1e-6));
      c.peakKiB = std::max(c.peakKiB, t.peakKiB);
    }
  }
  const double catMbps = Median(commands[0].mbps);
  std::printf("%d runs each, medians (MB/s of wall time; CPU MB/s of user and system time):\n%-34s %8s %8s %17s %9s %9s %10s\n",
              o.runs, "", "MB/s", "of cat", "MB/s min-max", "CPU MB/s", "peak MiB", "peak B/rec");
  for (const Command& c : commands)
    PrintRow(c.what, Median(c.mbps), catMbps, *std::min_element(c.mbps.begin(), c.mbps.end()),
             *std::max_element(c.mbps.begin(), c.mbps.end()), Median(c.cpuMbps), c.peakKiB, records);
  generated.reset();  // decode_bench makes its own
  RunDecodeBench(o, catMbps);
  const auto merged = std::find_if(commands.begin(), commands.end(), [](const Command& c) {
    return c.what == "corvane-cli --merge-duplicates LOG";
  });
  RunFreshMemory(o, merged->peakKiB, bytes);
  std::printf("load average after: %s\n", LoadAverage().c_str());
  return 0;
}

int main(int argc, char** argv) {
  try {
    if (argc == 3 && std::string(argv[1]) == "--touch-fresh-memory") return TouchFreshMemory(std::stoull(argv[2]));
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::cerr << "throughput_bench: " << e.what() << "\n";
    return 1;
  }
}
