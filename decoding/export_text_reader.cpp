// The text form of a frame export: "YYYY-MM-DD HH:MM:SS|HEX[|...|STATION]".
#include <algorithm>
#include <cstring>
#include <string>

#include "frame_export.h"
#include "utc_time.h"

namespace corvane {

namespace {

// No frame needs a line this long; a longer line is rejected rather than
// kept whole in memory.
constexpr std::size_t kMaxLineBytes = 64 * 1024;

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

class TextReader : public ExportReader {
 public:
  void Feed(std::span<const std::uint8_t> bytes) override {
    const char* p = reinterpret_cast<const char*>(bytes.data());
    const char* const end = p + bytes.size();
    while (p != end) {
      const char* newline = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      const char* stop = newline ? newline : end;
      const std::size_t room = kMaxLineBytes + 1 - std::min(kMaxLineBytes + 1, line_.size());
      line_.append(p, std::min(room, static_cast<std::size_t>(stop - p)));
      p = stop;
      if (newline) {
        TakeLine();
        ++p;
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
    if (lineNumber_ == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);  // a byte order mark
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // CR LF line ends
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
};

}  // namespace

std::unique_ptr<ExportReader> MakeExportTextReader() { return std::make_unique<TextReader>(); }

}  // namespace corvane
