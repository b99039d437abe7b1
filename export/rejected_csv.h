// The frames not decoded as CSV, in the program's CSV form: every field
// followed by ";", every line ended by CR LF. A field holding ";", a quote or
// a line break is quoted, its quotes doubled.
#pragma once

#include <ostream>
#include <span>
#include <string>

#include "rejected_frames.h"

namespace corvane {

// "file;offset;line;reason;detail;length;hex;"
std::string RejectedCsvHeaderLine();
// One frame's line (without its CR LF): the offset empty for an export's
// entry, the line empty for KISS input, the hex of the stored bytes.
std::string RejectedCsvLine(const KeptRejectedFrame& frame);
// "0A1BFF": two upper-case digits per byte.
std::string HexText(std::span<const std::uint8_t> bytes);

// Header and every kept frame, in the order reported.
void WriteRejectedCsv(std::ostream& out, const RejectedFrameList& list);

}  // namespace corvane
