// What a decoded file has to tell beyond its records, for the window's
// status line: the entries of a frame export that were not in the form
// (with their lines) and the frames merged as duplicates.
#pragma once

#include <string>

#include "log_decoder.h"

namespace corvane {

// Empty when there is nothing to tell.
std::string FileNote(const FileSummary& summary);

}  // namespace corvane
