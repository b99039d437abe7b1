/*
 * Tells an input's form from its first kSniffBytes bytes and decodes it. DecodeInput reads a head
 * until SniffInputForm decides, keeping any end met on the way. A KISS log goes to decoder.Decode
 * through HeadThenSource, which hands out the head before the rest of the source. An export goes
 * to DecodeExport, which feeds head and rest to an export reader, sorts the frames by time and
 * replays them. IsRecognisedInputFile applies the same sniffing to the start of a regular file.
 */
#include "input_decode.h"

#include <sys/stat.h>

#include <array>
#include <cstring>
#include <memory>
#include <fstream>
#include <vector>

#include "frame_export.h"
#include "kiss_reader.h"

namespace corvane {

namespace {

// Each read after the head, for exports only, is one MiB.
constexpr std::size_t kReadBlock = 1u << 20;

bool IsSpace(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// "DDDD-DD-DD DD:DD:DD|" at `at`: the shape of an export line's start.
bool ExportLineAt(std::span<const std::uint8_t> head, std::size_t at) {
  static constexpr std::string_view kShape = "0000-00-00 00:00:00|";
  // Every caller passes `at` no greater than head.size(), so the difference cannot wrap.
  if (head.size() - at < kShape.size()) return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const std::uint8_t c = head[at + i];
    // A '0' in the shape matches any digit and every other character must match exactly, so the
    // '|' must sit at offset 19.
    if (kShape[i] == '0' ? !IsDigit(c) : c != kShape[i]) return false;
  }
  return true;
}

// Hands on the bytes read to tell the form, then the rest of the source.
class HeadThenSource : public ByteSource {
 public:
  // `restEnded` is an end already met while sniffing; once the head is out it is returned on every
  // read instead of reading the source again.
  HeadThenSource(std::vector<std::uint8_t> head, ByteSource& rest, std::optional<ReadResult> restEnded)
      : head_(std::move(head)), rest_(rest), restEnded_(std::move(restEnded)) {}
  ReadResult Read(std::span<std::uint8_t> buffer, const std::atomic<bool>& stop) override {
    if (given_ < head_.size()) {
      const std::size_t count = std::min(buffer.size(), head_.size() - given_);
      std::memcpy(buffer.data(), head_.data() + given_, count);
      given_ += count;
      return ReadResult::Bytes(count);
    }
    return restEnded_ ? *restEnded_ : rest_.Read(buffer, stop);
  }
  // The head came from `rest_`, so its size already counts the head bytes.
  std::uint64_t Size() const override { return rest_.Size(); }

 private:
  std::vector<std::uint8_t> head_;
  std::size_t given_ = 0;
  ByteSource& rest_;
  std::optional<ReadResult> restEnded_;
};

// When `ended` is set the source is exhausted, so the block is empty and the read loop is skipped;
// the head's bytes start the count.
FileSummary DecodeExport(LogDecoder& decoder, ByteSource& source, std::string_view name, InputForm form,
                         std::span<const std::uint8_t> head, std::optional<ReadResult> ended) {
  decoder.BeginInput(name);
  FileSummary& summary = decoder.CurrentSummary();
  summary.form = form;
  try {
    const std::unique_ptr<ExportReader> reader = MakeExportReader(form);
    // Rejected entries reach the decoder as the reader meets them, while feeding.
    reader->Result().onReject = [&decoder](const RejectedEntry& entry) { decoder.RejectEntry(entry); };
    reader->Feed(head);
    summary.bytes = head.size();
    std::vector<std::uint8_t> block(ended ? 0 : kReadBlock);
    while (!ended) {
      ReadResult got = source.Read(block, decoder.StopFlag());
      if (got.status != ReadResult::Status::Data) {
        ended = std::move(got);
        break;
      }
      reader->Feed(std::span(block.data(), got.count));
      summary.bytes += got.count;
    }
    // `ended` always holds a value here, because the loop leaves only by setting it; a plain end
    // sets neither error nor stopped.
    if (ended->status == ReadResult::Status::Error) summary.error = ended->error;
    if (ended->status == ReadResult::Status::Stopped) summary.stopped = true;
    // Finish comes before Result is read, so a last unterminated entry is counted too.
    reader->Finish();
    FrameExport& frames = reader->Result();
    summary.rejectedEntries = frames.rejected;
    summary.rejectedDetails = std::move(frames.details);
    // Sorting first lets the decoder get time records in order; each frame's station is an index
    // into `stations`.
    SortByTime(frames);
    for (const ExportedFrame& frame : frames.frames) {
      // Stop is heard between frames; the frames not yet replayed are dropped.
      if (decoder.StopRequested()) {
        summary.stopped = true;
        break;
      }
      decoder.SetStation(frames.stations[frame.station]);
      decoder.TakeTimeRecord(frame.unixMs);
      decoder.SetEntryLine(frame.line);
      decoder.InterpretFrame(Frame{frame.positions, frame.length, false});
    }
  } catch (const std::bad_alloc&) {
    // Only std::bad_alloc is caught; any other exception leaves without EndInput.
    summary.error = "out of memory";  // the records decoded so far stay
  }
  return decoder.EndInput();
}

}  // namespace

std::optional<InputForm> SniffInputForm(std::span<const std::uint8_t> head, bool ended) {
  // A three-byte marker at the very start is skipped before sniffing.
  std::size_t at = head.size() >= 3 && std::memcmp(head.data(), "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
  const std::size_t lineStart = at;
  while (at < head.size() && IsSpace(head[at])) ++at;
  // The head is judged whole when the input ended or kSniffBytes arrived; until then undecidable
  // cases return nothing so more is read.
  const bool whole = ended || head.size() >= kSniffBytes;
  // A head of blanks only is KISS once whole, otherwise still undecided.
  if (at == head.size()) return whole ? std::optional(InputForm::Kiss) : std::nullopt;
  if (head[at] == kFend) return InputForm::Kiss;
  if (head[at] == '[' || head[at] == '{') return InputForm::ExportJson;
  const bool hasFend = std::memchr(head.data(), kFend, head.size()) != nullptr;
  const bool firstLineWhole = std::memchr(head.data(), '\n', head.size()) != nullptr;
  // Needs no FEND anywhere in the head and a newline somewhere, then the export shape right at the
  // start.
  if (!hasFend && firstLineWhole && ExportLineAt(head, lineStart)) return InputForm::ExportText;
  if (!whole) return std::nullopt;
  if (hasFend) return InputForm::Kiss;
  // An export whose first lines are not in the form: any line of the head that is.
  for (std::size_t i = lineStart; i < head.size(); ++i)
    if ((i == lineStart || head[i - 1] == '\n') && ExportLineAt(head, i)) return InputForm::ExportText;
  return InputForm::Kiss;
}

bool IsRecognisedInputFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;  // a FIFO would block here
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> head(kSniffBytes);
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  if (head.empty()) return false;
  // With `ended` true every path of SniffInputForm returns a form, so the dereference always has a
  // value.
  const InputForm form = *SniffInputForm(head, true);
  // A head that fell through to KISS counts only when its first byte is FEND, so arbitrary files
  // are not taken for logs.
  return form != InputForm::Kiss || head.front() == kFend;
}

FileSummary DecodeInput(LogDecoder& decoder, ByteSource& source, std::string_view name) {
  std::vector<std::uint8_t> head;
  head.reserve(kSniffBytes);
  std::optional<ReadResult> ended;
  std::optional<InputForm> form;
  std::array<std::uint8_t, kSniffBytes> buffer;
  while (!form) {
    // Each read asks only for the room left, so the head never exceeds kSniffBytes, and the loop
    // ends by that size or by the input's end.
    ReadResult got = source.Read(std::span(buffer).first(kSniffBytes - head.size()), decoder.StopFlag());
    if (got.status == ReadResult::Status::Data) {
      head.insert(head.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got.count));
    } else {
      ended = std::move(got);
    }
    form = SniffInputForm(head, ended.has_value());
  }
  if (*form == InputForm::Kiss) {
    // The head is moved only on this path; the export path below still needs it as a span.
    HeadThenSource whole(std::move(head), source, std::move(ended));
    return decoder.Decode(whole, name);
  }
  return DecodeExport(decoder, source, name, *form, head, std::move(ended));
}

}  // namespace corvane
