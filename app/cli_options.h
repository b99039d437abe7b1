// The options of corvane-cli, as parsed from its command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "live_cli.h"

namespace corvane {

struct Options {
  std::optional<std::string> csv, jsonl, tlm, rejected;
  std::optional<std::string> limitsReport, limitsFile;
  std::int64_t record = 1;
  bool recordGiven = false;
  bool help = false;
  bool version = false;
  bool mergeDuplicates = false;
  std::vector<std::string> logs;
  LiveOptions live;
  TncAddress tncAddress;
};

}  // namespace corvane
