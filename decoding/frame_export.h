// Readers of SatNOGS DB's frame exports. The text form has one frame a line:
// "YYYY-MM-DD HH:MM:SS|HEX", newer exports adding fields after the hex whose
// last names the receiving station; the JSON form (the telemetry API's) is
// an array of objects with "timestamp", "frame" and "observer" (pages saved
// one after another are read as one). A frame is an AX.25 frame without
// flags or checksum: a KISS data frame's content.
//
// The readers take the file in pieces of any size, so they need no more
// memory than the frames they keep; a line or object not in the form is a
// rejected entry with its line number.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "file_summary.h"
#include "inputs/input_form.h"

namespace corvane {

struct ExportedFrame {
  std::int64_t unixMs = 0;
  std::uint32_t station = 0;  // index into FrameExport::stations
  std::int64_t length = 0;    // FrameLength of the KISS data frame it stands for
  std::uint64_t line = 0;     // where its entry starts in the file
  // The frame's stored positions: command byte 0, the content and the
  // closing FEND, at most kFrameCapacity of them.
  std::vector<std::uint8_t> positions;
  // A hash of the positions past kFrameCapacity, as the KISS reader hashes
  // them, so that a long frame is told apart whole.
  std::uint64_t beyondHash = 0;
};

struct FrameExport {
  std::vector<ExportedFrame> frames;  // in the file's order
  std::vector<std::string> stations{std::string()};  // 0: unknown
  std::uint64_t rejected = 0;
  std::vector<RejectedEntry> details;  // the first FileSummary::kMaxRejectedDetails
  // Told of every rejected entry as it is found, when set.
  std::function<void(const RejectedEntry&)> onReject;

  void Reject(std::uint64_t line, std::string reason);
  // Adds a frame from its hex digits; false after rejecting the entry.
  bool AddFrame(std::uint64_t line, std::int64_t unixMs, std::string_view hex, std::string_view station);

 private:
  std::map<std::string, std::uint32_t, std::less<>> stationIndex_{{std::string(), 0}};
};

class ExportReader {
 public:
  virtual ~ExportReader() = default;
  virtual void Feed(std::span<const std::uint8_t> bytes) = 0;
  // The file has ended: an entry still open is taken or rejected.
  virtual void Finish() = 0;
  FrameExport& Result() { return result_; }

 protected:
  FrameExport result_;
};

// A reader of the text form or the JSON form.
std::unique_ptr<ExportReader> MakeExportReader(InputForm form);

// Orders the frames by time; frames of the same time keep their order.
void SortByTime(FrameExport& frames);

}  // namespace corvane
