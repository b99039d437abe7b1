#include <unistd.h>

#include <atomic>
#include <clocale>
#include <csignal>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli.h"
#include "standard_output.h"

namespace {

// SIGINT and SIGTERM end a live run: its outputs are finished and the exit is 0.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void RequestStop(int /*signal*/) { stopRequested.store(true); }

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  // Only a live run waits for the signals; a batch run keeps their default,
  // so that Ctrl-C ends it at once.
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--tnc" || std::string_view(argv[i]) == "--follow") CatchStopSignals();
  // Numbers are written with the user's decimal separator.
  std::setlocale(LC_ALL, "");
  const char* point = std::localeconv()->decimal_point;
  const char separator = point != nullptr && point[0] != '\0' && point[1] == '\0' ? point[0] : '.';

  corvane::StandardOutputBuffer outBuffer(STDOUT_FILENO);
  std::ostream out(&outBuffer);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return corvane::RunCli(args,
                         {out, std::cerr, ::isatty(STDERR_FILENO) == 1, &stopRequested,
                          [&outBuffer] { return outBuffer.FailureReason(); }},
                         separator);
}
