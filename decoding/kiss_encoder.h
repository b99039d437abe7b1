// KISS framing of one frame: for the log generator and for recording a
// received stream.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace corvane {

// Appends FEND, the command byte, the content with every 0xC0 written as
// FESC TFEND and every 0xDB as FESC TFESC, and the closing FEND. Returns the
// number of escapes written.
std::uint64_t AppendKissFrame(std::vector<std::uint8_t>& out, std::uint8_t command,
                              std::span<const std::uint8_t> content);

// The same frame on its own.
std::vector<std::uint8_t> EncodeKissFrame(std::uint8_t command, std::span<const std::uint8_t> content);

}  // namespace corvane
