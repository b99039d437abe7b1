// Every form of input a file can hold, told apart by its content rather than
// its name: a KISS log (text pointing records or gr-satellites' binary time
// stamps), or a SatNOGS DB frame export (text or JSON). An export is read
// whole, its frames ordered by time, and handed to the decoder as time
// records and data frames, so it meets the same acceptance and channels as
// a log.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "byte_source.h"
#include "log_decoder.h"

namespace corvane {

// How many first bytes decide the form at most.
inline constexpr std::size_t kSniffBytes = 4096;

// The form of an input from its first bytes: a JSON export starts with
// blanks and "[" (or "{": an answer that is not a list of frames), a text
// export has no FEND and a line starting "YYYY-MM-DD HH:MM:SS|", anything
// else is KISS. Nothing while `head` is too short to tell and the input
// goes on (`ended` false).
std::optional<InputForm> SniffInputForm(std::span<const std::uint8_t> head, bool ended);

// Whether a file holds an input Corvane reads, for a drop of files with any
// name: a frame export, or a KISS log that starts with a FEND.
bool IsRecognisedInputFile(const std::string& path);

// Decodes what `source` holds in whichever form it is.
FileSummary DecodeInput(LogDecoder& decoder, ByteSource& source, std::string_view name);

}  // namespace corvane
