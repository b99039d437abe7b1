#include "inputs/export_input.h"

#include <cstring>
#include <string_view>

#include "frame_export.h"

namespace corvane {

namespace {

bool IsBlank(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// Where the text starts: after a UTF-8 byte order mark.
std::size_t TextStart(std::span<const std::uint8_t> head) {
  return head.size() >= 3 && std::memcmp(head.data(), "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
}

// No control character but tabs and line ends: what an export, and no
// binary file, is made of.
bool ReadsAsText(std::span<const std::uint8_t> head) {
  for (const std::uint8_t c : head)
    if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F) return false;
  return true;
}

// "DDDD-DD-DD DD:DD:DD|" at `at`: the shape of an export line's start.
bool ExportLineAt(std::span<const std::uint8_t> head, std::size_t at) {
  static constexpr std::string_view kShape = "0000-00-00 00:00:00|";
  if (head.size() - at < kShape.size()) return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const std::uint8_t c = head[at + i];
    if (kShape[i] == '0' ? !IsDigit(c) : c != kShape[i]) return false;
  }
  return true;
}

// An export read whole; its frames go on in ascending time at the end.
class ExportInput : public InputReader {
 public:
  ExportInput(InputForm form, const std::atomic<bool>* stop)
      : form_(form), reader_(MakeExportReader(form)), stop_(stop) {}
  void Feed(std::span<const std::uint8_t> bytes, InputHandler& handler) override {
    reader_->Result().onReject = [&handler](const RejectedEntry& entry) { handler.OnBadEntry(entry); };
    reader_->Feed(bytes);
  }
  void Finish(InputHandler& handler) override {
    reader_->Result().onReject = [&handler](const RejectedEntry& entry) { handler.OnBadEntry(entry); };
    reader_->Finish();
    FrameExport& frames = reader_->Result();
    SortByTime(frames);
    for (const ExportedFrame& frame : frames.frames) {
      if (stop_ && stop_->load(std::memory_order_relaxed)) break;
      Frame whole{frame.positions, frame.length, false};
      whole.beyondHash = frame.beyondHash;
      handler.OnExportedFrame(whole, frame.unixMs, frames.stations[frame.station], frame.line);
    }
    frames.frames.clear();
  }
  // What was read is void: the export starts afresh.
  void Discard() override { reader_ = MakeExportReader(form_); }
  KissDrops Tally() const override { return {}; }

 private:
  InputForm form_;
  std::unique_ptr<ExportReader> reader_;
  const std::atomic<bool>* stop_;
};

}  // namespace

Likeness LooksLikeExportText(std::span<const std::uint8_t> head, bool whole) {
  const std::size_t lineStart = TextStart(head);
  const bool firstLineWhole = !head.empty() && std::memchr(head.data(), '\n', head.size()) != nullptr;
  if (firstLineWhole && ExportLineAt(head, lineStart)) return Likeness::Yes;
  if (!whole) return Likeness::NeedMore;
  // An export whose first lines are not in the form: any line of the head that is.
  for (std::size_t i = lineStart; i < head.size(); ++i)
    if ((i == lineStart || head[i - 1] == '\n') && ExportLineAt(head, i)) return Likeness::Yes;
  return Likeness::No;
}

Likeness LooksLikeExportJson(std::span<const std::uint8_t> head, bool whole) {
  std::size_t at = TextStart(head);
  while (at < head.size() && IsBlank(head[at])) ++at;
  if (at == head.size()) return whole ? Likeness::No : Likeness::NeedMore;
  if (head[at] != '[' && head[at] != '{') return Likeness::No;
  // "{": an answer that is not a list of frames, told as such.
  if (!whole) return Likeness::NeedMore;
  return ReadsAsText(head) ? Likeness::Yes : Likeness::No;
}

std::unique_ptr<InputReader> MakeExportInput(InputForm form, const std::atomic<bool>* stop) {
  return std::make_unique<ExportInput>(form, stop);
}

}  // namespace corvane
