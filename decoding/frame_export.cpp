/*
 * Turns each entry an export reader parses into an ExportedFrame laid out like a KISS data frame's
 * stored positions, or counts and records the entry as rejected.
 */
#include "frame_export.h"

#include <algorithm>

#include "kiss_reader.h"

namespace corvane {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void FrameExport::Reject(std::uint64_t line, std::string reason) {
  ++rejected;
  // The callback gets a copy of the reason before the reason is moved into details. Every
  // rejection is counted and told, but only the first kMaxRejectedDetails are kept.
  if (onReject) onReject(RejectedEntry{line, reason});
  if (details.size() < FileSummary::kMaxRejectedDetails) details.push_back({line, std::move(reason)});
}

bool FrameExport::AddFrame(std::uint64_t line, std::int64_t unixMs, std::string_view hex, std::string_view station) {
  if (hex.empty()) {
    Reject(line, "no frame");
    return false;
  }
  // Checked before the digit count, so an entry with both an odd count and a non-hex character is
  // rejected for the character.
  for (const char c : hex) {
    if (HexValue(c) < 0) {
      Reject(line, "a character in the frame that is not a hex digit");
      return false;
    }
  }
  if (hex.size() % 2 != 0) {
    Reject(line, "an odd number of hex digits");
    return false;
  }
  ExportedFrame frame;
  frame.unixMs = unixMs;
  frame.line = line;
  const std::size_t content = hex.size() / 2;
  frame.length = static_cast<std::int64_t>(content) + 2;  // command byte and closing FEND
  frame.positions.reserve(std::min<std::size_t>(content + 2, kFrameCapacity));
  frame.positions.push_back(0);  // command byte 0: a data frame
  // Position p holds content byte p - 1, since position 0 is the command byte; bytes that do not
  // fit are hashed below instead.
  for (std::size_t i = 0; i < content && frame.positions.size() < kFrameCapacity; ++i)
    frame.positions.push_back(static_cast<std::uint8_t>(HexValue(hex[2 * i]) << 4 | HexValue(hex[2 * i + 1])));
  if (frame.positions.size() < kFrameCapacity) frame.positions.push_back(kFend);
  // Positions past the capacity: the rest of the content, then the closing FEND.
  for (std::size_t position = kFrameCapacity; position < content + 2; ++position) {
    const std::uint8_t byte = position <= content
                                  ? static_cast<std::uint8_t>(HexValue(hex[2 * (position - 1)]) << 4 | HexValue(hex[2 * (position - 1) + 1]))
                                  : kFend;
    // Hashed one byte at a time in position order, from the byte that would sit at kFrameCapacity
    // through the closing FEND.
    frame.beyondHash = HashBeyondCapacity(frame.beyondHash, &byte, &byte + 1);
  }
  // The map's transparent comparator finds a string_view without building a string. A new station
  // gets the next index, and an empty station is 0 from the start.
  const auto known = stationIndex_.find(station);
  if (known != stationIndex_.end()) {
    frame.station = known->second;
  } else {
    frame.station = static_cast<std::uint32_t>(stations.size());
    stations.emplace_back(station);
    stationIndex_.emplace(std::string(station), frame.station);
  }
  frames.push_back(std::move(frame));
  return true;
}

std::unique_ptr<ExportReader> MakeExportTextReader();  // export_text_reader.cpp
std::unique_ptr<ExportReader> MakeExportJsonReader();  // export_json_reader.cpp

std::unique_ptr<ExportReader> MakeExportReader(InputForm form) {
  return form == InputForm::ExportJson ? MakeExportJsonReader() : MakeExportTextReader();
}

void SortByTime(FrameExport& frames) {
  std::stable_sort(frames.frames.begin(), frames.frames.end(),
                   [](const ExportedFrame& a, const ExportedFrame& b) { return a.unixMs < b.unixMs; });
}

}  // namespace corvane
