/*
 * Builds the semicolon-separated export of rejected frames. AppendField quotes a field where
 * needed and ends it with ";". RejectedCsvLine writes the seven fields in the order of
 * RejectedCsvHeaderLine, and WriteRejectedCsv writes the header and then each line, each ended by
 * CR LF.
 */
#include "rejected_csv.h"

namespace corvane {

namespace {

void AppendField(std::string& line, std::string_view field) {
  // Only a field holding ";", a quote or a line break is quoted: a"b is written as "a""b"; while
  // ab stays ab;.
  if (field.find_first_of(";\"\r\n") == std::string_view::npos) {
    line += field;
  } else {
    line += '"';
    for (const char c : field) {
      if (c == '"') line += '"';
      line += c;
    }
    line += '"';
  }
  line += ';';
}

}  // namespace

std::string RejectedCsvHeaderLine() { return "file;offset;line;reason;detail;length;hex;"; }

std::string HexText(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    text += kUpperHexDigits[b >> 4];
    text += kUpperHexDigits[b & 0xF];
  }
  return text;
}

std::string RejectedCsvLine(const KeptRejectedFrame& frame) {
  std::string line;
  AppendField(line, frame.file);
  AppendField(line, frame.hasOffset ? std::to_string(frame.offset) : std::string());
  // A line or a length of zero is written as an empty field, never as 0.
  AppendField(line, frame.line > 0 ? std::to_string(frame.line) : std::string());
  AppendField(line, RejectReasonText(frame.reason));
  AppendField(line, frame.detail);
  AppendField(line, frame.length > 0 ? std::to_string(frame.length) : std::string());
  AppendField(line, HexText(frame.bytes));
  return line;
}

void WriteRejectedCsv(std::ostream& out, const RejectedFrameList& list) {
  out << RejectedCsvHeaderLine() << "\r\n";
  const std::size_t count = list.KeptCount();
  for (std::size_t i = 0; i < count; ++i) out << RejectedCsvLine(list.At(i)) << "\r\n";
}

}  // namespace corvane
