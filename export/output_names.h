// Names of the files the exports and the snapshot write, derived from the
// log file's own name so that dots in folder names play no part.
#pragma once

#include <string>

namespace corvane {

// The log's path with its file name's extension replaced ("day1.kss" ->
// "day1.csv"); a file name without an extension gets one appended.
// `extension` includes its dot.
std::string ExportPathFor(const std::string& logPath, const std::string& extension);

// imagePath & "corvane_" & the log's file name without any "pelnix_" and with
// its extension replaced; "corvane_" & extension alone when no log was decoded.
std::string SnapshotPathFor(const std::string& imagePath, const std::string& logPath, const std::string& extension);

}  // namespace corvane
