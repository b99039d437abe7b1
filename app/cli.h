// corvane-cli: decodes logs without a window and writes the exports.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <span>
#include <string>

#include "live_clock.h"

namespace corvane {

struct CliStreams {
  std::ostream& out;
  std::ostream& err;
  bool showProgress = false;  // a terminal is watching stderr
  // Set by SIGINT or SIGTERM: ends a live run (--tnc, --follow).
  std::atomic<bool>* stop = nullptr;
  // The system's reason why writing `out` failed; empty when not known.
  std::function<std::string()> outFailure = nullptr;
  // The clock of a live run; the system's when null (tests give their own).
  std::shared_ptr<LiveClock> clock = nullptr;
};

// Runs the command line (without the program name). Returns the exit code:
// 0 success, 1 a log or an output failed, 2 a usage error.
int RunCli(std::span<const std::string> args, CliStreams streams, char decimalSeparator);

}  // namespace corvane
