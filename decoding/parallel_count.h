// Counting what a big KISS log holds on more than one core, for the command
// line's summary. The escape state starts fresh at every FEND, so a log cut
// at FEND bytes gives parts that each decode alone; whether a frame becomes
// a record depends on nothing before it, so the parts' counts add up to the
// counts of one decode of the whole log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "log_decoder.h"

namespace corvane {

// Logs below this size are counted on one core: starting a thread and
// finding the cut would cost more than they save.
inline constexpr std::uint64_t kParallelCountBytes = std::uint64_t{32} << 20;

// Where to cut `bytes` into `parts` parts of about equal size: the first FEND
// at or after each even share, ascending and without repeats (fewer cuts
// when the log has fewer FENDs).
std::vector<std::size_t> CutPoints(std::span<const std::uint8_t> bytes, int parts);

// The summary of a KISS log in memory cut at `cuts` (ascending positions of
// FEND bytes): each part, from one cut's FEND to the next one's included, is
// decoded by a decoder of its own on a thread of its own.
FileSummary CountInParts(std::span<const std::uint8_t> bytes, std::span<const std::size_t> cuts, std::string_view name);

// The summary of the KISS log at `path` counted in two parts, when the
// machine has two cores, the file is a regular file of at least `minBytes`
// whose first bytes make it a KISS log. Nothing otherwise, or when a read
// fails: the caller then decodes it as usual, which also reports errors.
std::optional<FileSummary> CountBigLogFile(const std::string& path, std::uint64_t minBytes = kParallelCountBytes);

}  // namespace corvane
