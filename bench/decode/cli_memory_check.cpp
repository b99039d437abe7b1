// The command line's memory as the log grows: corvane-cli runs as a child on
// a log of 20,000 and one of 200,000 records, for the summary and each
// streaming export, and its peak resident size (wait4's ru_maxrss) is
// compared. The summary and the exports keep no records, so the peak must
// stay flat; a store would add some 300 bytes per record, 50 MB here.
//
// usage: cli_memory_check [CORVANE_CLI]; exits 1 when a peak grows.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "logsynth.h"

namespace {

namespace fs = std::filesystem;

// Peak resident kilobytes of one run, or -1 when it did not exit with 0.
long PeakKilobytes(const std::string& cli, const std::vector<std::string>& args) {
  std::fflush(stdout);  // else the child's copy of the buffer is printed again
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    std::vector<char*> argv{const_cast<char*>(cli.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) ::_exit(127);
    ::execv(cli.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child) return -1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cli = argc > 1 ? argv[1] : CORVANE_CLI;
  const fs::path dir = fs::temp_directory_path() / ("corvane_cli_memory_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string small = (dir / "small.kss").string(), large = (dir / "large.kss").string();
  corvane::logsynth::WriteLogFile({.records = 20'000, .seed = 3}, small);
  corvane::logsynth::WriteLogFile({.records = 200'000, .seed = 3}, large);
  const std::string out = (dir / "out").string();
  struct Run {
    const char* what;
    std::vector<std::string> options;
  } runs[] = {{"summary", {}}, {"--csv", {"--csv", out}}, {"--jsonl", {"--jsonl", out}}, {"--tlm", {"--tlm", out, "--record", "19999"}}};
  constexpr long kAllowedGrowthKb = 4 * 1024;  // allocator noise, far below a store's 50 MB
  int failures = 0;
  for (const Run& run : runs) {
    std::vector<std::string> smallArgs = run.options, largeArgs = run.options;
    smallArgs.push_back(small);
    largeArgs.push_back(large);
    const long smallKb = PeakKilobytes(cli, smallArgs), largeKb = PeakKilobytes(cli, largeArgs);
    const bool flat = smallKb > 0 && largeKb > 0 && largeKb - smallKb <= kAllowedGrowthKb;
    std::printf("%-8s peak %6ld kB on 20,000 records, %6ld kB on 200,000: %s\n", run.what, smallKb, largeKb,
                flat ? "flat" : "GROWS");
    failures += flat ? 0 : 1;
  }
  fs::remove_all(dir);
  return failures == 0 ? 0 : 1;
}
