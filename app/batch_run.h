// corvane-cli's decode of log files: the summary, the exports and the
// reports, written while decoding unless duplicates are merged.
#pragma once

#include "cli.h"
#include "cli_options.h"

namespace corvane {

// Decodes the options' logs and writes what they ask for. Returns the exit
// code: 0 success, 1 a log or an output failed.
int RunBatch(const Options& options, CliStreams streams, char decimalSeparator);

}  // namespace corvane
