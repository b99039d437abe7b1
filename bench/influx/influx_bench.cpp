// The rates of --influx: how fast Corvane writes points, and how fast they
// go into a local InfluxDB 1.x.
//
//   influx_bench [--megabytes N] [--records M] [--runs K] [--cli PATH]
//
// Formatting: a generated log of N million bytes (default 117) is decoded
// into the record store once, then its records are written as line
// protocol K times (default 3), in requests of 5000 points to /dev/null:
// first as --influx writes them, on two threads (the calling thread gives
// each point its time and copies the record out, and formats every request
// the second thread is too busy to take), then on one thread alone. Each
// line gives the median MB/s of log by wall time (the target of at least
// 250 MB/s is for the two threads) and by CPU time of all threads;
// --megabytes 0 leaves it out.
// End to end: influxd on 127.0.0.1 with its data in a temporary folder,
// then `corvane-cli --influx URL LOG` on a log of M records (default
// 420,000, about 117 MB, the size the formatting log has) until the server took every point; points a second from the
// run's start to its end, checked with COUNT (target at least 20,000), and
// the CPU seconds corvane-cli and influxd spent meanwhile: on a busy machine
// their shares tell where the time goes when the wall time cannot.
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <iostream>
#include <string>
#include <vector>

#include "influx/line_protocol.h"
#include "influx/point_requests.h"
#include "influx_server.h"
#include "input_feed.h"
#include "log_decoder.h"
#include "logsynth.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kPointsPerRequest = 5000;  // as --influx sends them

struct Options {
  std::uint64_t megabytes = 117;
  std::uint64_t records = 420'000;
  int runs = 3;
  std::string cli = CORVANE_CLI;
};

double Seconds(Clock::duration span) { return std::chrono::duration<double>(span).count(); }

// CPU time of the whole process (both formatting threads), which a busy
// machine does not stretch as it stretches the wall time.
double ProcessCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The rates of one way of formatting over the runs: MB/s of log by wall
// and by CPU time.
struct Rates {
  std::vector<double> wall, cpu;
  std::uint64_t lineProtocolBytes = 0;
};

// As --influx formats: PointRequests, two threads.
void FormatOnTwoThreads(const corvane::Records& records, std::FILE* sink, Rates& rates) {
  corvane::PointRequests requests(corvane::kInfluxMeasurement, kPointsPerRequest, [&](std::string_view request) {
    std::fwrite(request.data(), 1, request.size(), sink);
    rates.lineProtocolBytes += request.size();
  });
  for (std::int64_t n = 1; n <= records.RecordCount(); ++n) requests.Add(records.At(n), "log");
  requests.Flush();
}

void FormatOnOneThread(const corvane::Records& records, std::FILE* sink, Rates& rates) {
  corvane::PointWriter writer;
  std::string request;
  std::size_t points = 0;
  const auto hand = [&] {
    std::fwrite(request.data(), 1, request.size(), sink);
    rates.lineProtocolBytes += request.size();
    request.clear();
    points = 0;
  };
  for (std::int64_t n = 1; n <= records.RecordCount(); ++n) {
    writer.Append(request, records.At(n), "log");
    if (++points == kPointsPerRequest) hand();
  }
  hand();
}

void Time(void (*format)(const corvane::Records&, std::FILE*, Rates&), const corvane::Records& records,
          std::uint64_t logBytes, std::FILE* sink, Rates& rates) {
  rates.lineProtocolBytes = 0;
  const auto start = Clock::now();
  const double cpuStart = ProcessCpuSeconds();
  format(records, sink, rates);
  const double megabytes = static_cast<double>(logBytes) / 1e6;
  rates.wall.push_back(megabytes / Seconds(Clock::now() - start));
  rates.cpu.push_back(megabytes / (ProcessCpuSeconds() - cpuStart));
}

void PrintRates(const char* way, const Rates& rates, std::uint64_t logBytes, std::int64_t records, const char* target) {
  std::printf("formatting, %s: %.1f MB log, %lld records, %.1f MB of line protocol: median %.0f MB/s of log (runs:",
              way, static_cast<double>(logBytes) / 1e6, static_cast<long long>(records),
              static_cast<double>(rates.lineProtocolBytes) / 1e6, Median(rates.wall));
  for (const double rate : rates.wall) std::printf(" %.0f", rate);
  std::printf("; %.0f MB/s of CPU time%s)\n", Median(rates.cpu), target);
}

void FormattingRate(const Options& options, const fs::path& dir) {
  const fs::path log = dir / "format.kss";
  const corvane::logsynth::LogStats stats =
      corvane::logsynth::WriteLogFile({0, options.megabytes * 1'000'000, 1}, log.string());
  corvane::Records records;
  corvane::DecodeFile(corvane::LogDecoder(records), log.string());
  std::FILE* sink = std::fopen("/dev/null", "wb");
  Rates twoThreads, oneThread;
  for (int run = 0; run < options.runs; ++run) {
    Time(FormatOnTwoThreads, records, stats.bytes, sink, twoThreads);
    Time(FormatOnOneThread, records, stats.bytes, sink, oneThread);
  }
  std::fclose(sink);
  PrintRates("two threads as --influx", twoThreads, stats.bytes, records.RecordCount(), "; target >= 250");
  PrintRates("one thread", oneThread, stats.bytes, records.RecordCount(), "");
  fs::remove(log);
}

double CpuSeconds(const timeval& user, const timeval& system) {
  return static_cast<double>(user.tv_sec + system.tv_sec) + static_cast<double>(user.tv_usec + system.tv_usec) / 1e6;
}

// User and system CPU seconds of a running process, from /proc; 0 when gone.
double ProcessCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const std::size_t afterName = text.rfind(')');
  if (afterName == std::string::npos) return 0;
  std::istringstream fields(text.substr(afterName + 2));
  std::string skipped;
  for (int field = 3; field < 14; ++field) fields >> skipped;  // state .. cmajflt
  double user = 0, system = 0;
  fields >> user >> system;
  return (user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Runs the program with `args` and the outbox in `state`; its exit code and
// the CPU seconds it used.
int Run(const std::string& program, const std::vector<std::string>& args, const fs::path& state, double& cpuSeconds) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  cpuSeconds = CpuSeconds(usage.ru_utime, usage.ru_stime);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool EndToEndRate(const Options& options, const fs::path& dir) {
  corvane::test::InfluxServer server(dir / "influxd");
  if (const std::string problem = server.Start(); !problem.empty()) {
    std::cerr << "influx_bench: " << problem << '\n';
    return false;
  }
  server.Query("CREATE DATABASE bench");
  const fs::path log = dir / "e2e.kss";
  corvane::logsynth::WriteLogFile({options.records, 0, 2}, log.string());
  const double serverCpuStart = ProcessCpuSeconds(server.Pid());
  const auto start = Clock::now();
  double cliCpu = 0;
  const int exitCode =
      Run(options.cli, {"--influx", server.Base() + "/db/bench", log.string()}, dir / "state", cliCpu);
  const double seconds = Seconds(Clock::now() - start);
  const double serverCpu = ProcessCpuSeconds(server.Pid()) - serverCpuStart;
  const long long count = server.Count("bench", "batt0_volt");
  std::printf("end to end: %llu records into influxd in %.2f s: %.0f points/s (exit code %d, COUNT %lld; "
              "target >= 20000); CPU s: corvane-cli %.2f, influxd %.2f\n",
              static_cast<unsigned long long>(options.records), seconds,
              static_cast<double>(options.records) / seconds, exitCode, count, cliCpu, serverCpu);
  return exitCode == 0 && count == static_cast<long long>(options.records);
}

bool ReadOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i], value = argv[i + 1];
    if (name == "--megabytes") options.megabytes = std::stoull(value);
    else if (name == "--records") options.records = std::stoull(value);
    else if (name == "--runs") options.runs = std::max(1, std::stoi(value));
    else if (name == "--cli") options.cli = value;
    else return false;
  }
  return argc % 2 == 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ReadOptions(argc, argv, options)) {
    std::cerr << "usage: influx_bench [--megabytes N] [--records M] [--runs K] [--cli PATH]\n";
    return 2;
  }
  const fs::path dir = fs::temp_directory_path() / ("corvane_influx_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  if (options.megabytes > 0) FormattingRate(options, dir);
  const bool ok = EndToEndRate(options, dir);
  fs::remove_all(dir);
  return ok ? 0 : 1;
}
