// corvane-cli's live modes: --tnc HOST:PORT and --follow LOG decode until
// SIGINT or SIGTERM, streaming the exports as records arrive.
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "cli.h"
#include "cli_options.h"

namespace corvane {

// "HOST:PORT" or "[IPv6]:PORT" with a port from 1 to 65535 and a host the
// system can find; the usage error otherwise.
std::optional<TncAddress> ParseTncAddress(const std::string& text, std::string& error);

// Runs a live mode until `stop` is set. Returns the exit code: 0 when it
// ended on the stop, 1 when an input or output failed.
int RunLive(const Options& options, CliStreams streams, char decimalSeparator, std::atomic<bool>& stop);

}  // namespace corvane
