// The options of corvane-cli, as parsed from its command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "outputs/output_table.h"

namespace corvane {

struct TncAddress {
  std::string host;
  int port = 0;
};

// An output the command line asks for: its row and its values.
struct RequestedOutput {
  const OutputRow* row;
  OutputRequest request;
};

struct Options {
  std::vector<RequestedOutput> outputs;  // in the order of the output table
  bool help = false;
  bool version = false;
  bool mergeDuplicates = false;
  std::vector<std::string> logs;
  std::optional<std::string> tnc;        // "HOST:PORT"
  std::optional<std::string> follow;     // a log still being written
  std::optional<std::string> recordLog;  // the recording folder (--tnc only)
  TncAddress tncAddress;
  bool Live() const { return tnc || follow; }
};

// The help text, made from the output table and the other options.
std::string UsageText();

}  // namespace corvane
