// One JSON object per record, for scripts: the record's number, file, time
// stamp, pointing numbers, link summary, hex dump, the receiving station
// (null when unknown) and all 103 values; with merged duplicates also every
// file and station the frame came from ("stations").
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "records.h"

namespace corvane {

// A JSON string literal of Latin-1 text (each char one code point), as UTF-8.
std::string JsonLatin1String(std::string_view text);
// A JSON string literal of text that is UTF-8 where it is valid and Latin-1
// where it is not (file names).
std::string JsonPathString(std::string_view text);
// The shortest text that reads back as the same double, laid out as
// std::to_chars lays it out; null when not finite.
std::string JsonNumber(double value);
// The same text written at `out`, which has room for kJsonNumberRoom
// characters: the end of the text. The bytes after the text within that
// room may be overwritten (digits are copied in pieces of a fixed size).
inline constexpr std::size_t kJsonNumberRoom = 40;
char* PutJsonNumber(char* out, double value);

std::string JsonlLine(const TelemetryRecord& record, std::int64_t number,
                      const std::vector<RecordOrigin>* origins = nullptr);
// The same line added to `text` (without its line end), for writers that
// collect many lines: no text of its own for the line or any of its parts.
void AppendJsonlLine(std::string& text, const TelemetryRecord& record, std::int64_t number,
                     const std::vector<RecordOrigin>* origins = nullptr);
// `withOrigins`: every line lists the record's origins under "stations".
void WriteJsonl(std::ostream& out, const Records& records, bool withOrigins = false);

}  // namespace corvane
