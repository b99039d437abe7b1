// corvane-cli --satnogs-fetch: fetches a spacecraft's frames from SatNOGS
// DB's telemetry API into a JSON file and decodes that file.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli.h"

namespace corvane {

struct FetchOption {
  std::string_view option, valueName, help;
};

// The fetch's options, for the help.
std::span<const FetchOption> FetchOptions();
// The words of the fetch's usage line after "corvane-cli".
std::vector<std::string> FetchSynopsis();

// Runs a command line holding --satnogs-fetch. The exit code: 0 success, 1
// the fetch or the decode failed, 2 a usage error.
int RunFetchCli(std::span<const std::string> args, CliStreams streams, char decimalSeparator);

}  // namespace corvane
