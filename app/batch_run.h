// corvane-cli's decode of log files: the summary, the exports and the
// reports, written while decoding unless duplicates are merged.
#pragma once

#include <memory>
#include <vector>

#include "cli.h"
#include "cli_options.h"
#include "outputs/output_table.h"

namespace corvane {

// What the command line's outputs share: its streams, name and limits.
OutputContext CliOutputContext(CliStreams streams, char decimalSeparator);
// The outputs the options ask for, in the order of the output table.
std::vector<std::unique_ptr<Output>> MakeOutputs(const Options& options, const OutputContext& context);
// Finishes every output; false when any failed (each failure is told).
bool FinishOutputs(std::vector<std::unique_ptr<Output>>& outputs);

// Decodes the options' logs and writes what they ask for. Returns the exit
// code: 0 success, 1 a log or an output failed.
int RunBatch(const Options& options, CliStreams streams, char decimalSeparator);

}  // namespace corvane
