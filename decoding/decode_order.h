// The order in which the logs of one Open (or one corvane-cli run) are
// decoded, so that both programs give the same records for the same logs.
#pragma once

#include <string>
#include <vector>

namespace corvane {

// Ascending by absolute path, lexically normalised ("." and ".." steps and
// doubled slashes removed; links are not followed), compared ignoring case by
// Unicode case folding; paths that differ only in case go in the order of
// their bytes ("X.kss" before "x.kss"). The paths are given back as they
// were passed.
std::vector<std::string> DecodeOrder(std::vector<std::string> paths);

}  // namespace corvane
