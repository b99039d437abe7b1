// corvane-cli's live modes: --tnc HOST:PORT and --follow LOG decode until
// SIGINT or SIGTERM, streaming the exports as records arrive.
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "cli.h"

namespace corvane {

struct LiveOptions {
  std::optional<std::string> tnc;        // "HOST:PORT"
  std::optional<std::string> follow;     // a log still being written
  std::optional<std::string> recordLog;  // the recording folder (--tnc only)
  std::optional<std::string> csv, jsonl;
};

struct TncAddress {
  std::string host;
  int port = 0;
};

// "HOST:PORT" or "[IPv6]:PORT" with a port from 1 to 65535 and a host the
// system can find; the usage error otherwise.
std::optional<TncAddress> ParseTncAddress(const std::string& text, std::string& error);

// Runs a live mode until `stop` is set. Returns the exit code: 0 when it
// ended on the stop, 1 when an input or output failed.
int RunLive(const LiveOptions& options, const TncAddress& tnc, CliStreams streams, char decimalSeparator,
            std::atomic<bool>& stop);

}  // namespace corvane
