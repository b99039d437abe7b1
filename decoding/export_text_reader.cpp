// The text form of a frame export: "YYYY-MM-DD HH:MM:SS|HEX[|...|STATION]".
#include <algorithm>
#include <cstring>
#include <string>

#include "field_helpers.h"
#include "frame_export.h"
#include "utc_time.h"

namespace corvane {

namespace {

// No frame needs a line this long; a longer line is rejected rather than
// kept whole in memory.
constexpr std::size_t kMaxLineBytes = 64 * 1024;

class TextReader : public ExportReader {
 public:
  // A line ends at LF, at CR LF or at a lone CR (old Mac files): the LF of
  // a CR LF pair is passed over, even when it comes in the next stretch.
  void Feed(std::span<const std::uint8_t> bytes) override {
    const char* p = reinterpret_cast<const char*>(bytes.data());
    const char* const end = p + bytes.size();
    if (p == end) return;  // an empty stretch keeps a CR waiting for its LF
    if (afterCr_ && *p == '\n') ++p;
    afterCr_ = false;
    while (p != end) {
      const char* stop = std::find_if(p, end, [](char c) { return c == '\n' || c == '\r'; });
      const std::size_t room = kMaxLineBytes + 1 - std::min(kMaxLineBytes + 1, line_.size());
      line_.append(p, std::min(room, static_cast<std::size_t>(stop - p)));
      p = stop;
      if (p == end) break;
      TakeLine();
      if (*p++ == '\r') {
        if (p == end) afterCr_ = true;
        else if (*p == '\n') ++p;
      }
    }
  }
  void Finish() override {
    if (!line_.empty()) TakeLine();
  }

 private:
  void TakeLine() {
    ++lineNumber_;
    std::string_view line = line_;
    if (lineNumber_ == 1 && line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
    if (line.size() > kMaxLineBytes) {
      result_.Reject(lineNumber_, "a line longer than 65536 characters");
    } else if (!TrimBlanks(line).empty()) {  // a blank line holds no entry
      TakeEntry(line);
    }
    line_.clear();
  }

  void TakeEntry(std::string_view line) {
    const std::size_t bar = line.find('|');
    if (bar == std::string_view::npos) {
      result_.Reject(lineNumber_, "no \"|\" after the time");
      return;
    }
    const std::optional<std::int64_t> ms = ParseUtc(line.substr(0, bar));
    if (!ms) {
      result_.Reject(lineNumber_, "the time is not a date and time YYYY-MM-DD HH:MM:SS");
      return;
    }
    const std::string_view rest = line.substr(bar + 1);
    const std::size_t nextBar = rest.find('|');
    const std::string_view hex = rest.substr(0, nextBar);
    const std::string_view station =
        nextBar == std::string_view::npos ? std::string_view() : TrimBlanks(rest.substr(rest.rfind('|') + 1));
    result_.AddFrame(lineNumber_, *ms, hex, station);
  }

  std::string line_;
  std::uint64_t lineNumber_ = 0;
  bool afterCr_ = false;  // the previous stretch ended in a CR
};

}  // namespace

std::unique_ptr<ExportReader> MakeExportTextReader() { return std::make_unique<TextReader>(); }

}  // namespace corvane
