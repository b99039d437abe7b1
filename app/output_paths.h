// Checks of the paths a run is given, made before anything is read or
// written: an output must not overwrite an input nor share its file with
// another output, and a recording folder must be there to write into.
#pragma once

#include <optional>
#include <string>

#include "cli_options.h"

namespace corvane {

// The usage error when an output names an input's file (also through a
// symbolic or hard link) or the file of another output; empty when none does.
std::string OutputPathClash(const Options& options);

// Creates the recording folder when only it is missing; the usage error when
// it is not a folder corvane-cli can write into. Empty when it is.
std::string PrepareRecordingFolder(const std::string& folder);

}  // namespace corvane
