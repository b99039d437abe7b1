// libFuzzer target: arbitrary bytes as a file of any form Corvane reads.
//
// The bytes are read by both frame export readers, once whole and once in
// pieces of sizes drawn from the input: both must give the same frames and
// the same rejected entries, each with a line inside the file. Then the
// bytes are decoded as a file is, the form told from its content and the
// bytes delivered in pieces, with duplicate frames merged: the counts must
// add up, and every record's origins and JSON line must be whole. Last, the
// bytes are decoded from a file with merging but no store, which reads the
// frames it compares with again from the file: it must count the same.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "duplicate_merger.h"
#include "file_source.h"
#include "frame_export.h"
#include "input_feed.h"
#include "inputs/input_forms.h"
#include "jsonl_export.h"
#include "log_decoder.h"
#include "records.h"
#include "piece_sizes.h"

namespace corvane {
namespace {

using Input = std::span<const std::uint8_t>;

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "import_fuzz: %s\n", what);
  std::abort();
}

using fuzz::PieceSizes;

// The input as a file that delivers it in pieces, an empty read now and then
// standing for a pause rather than the end.
class PieceSource : public ByteSource {
 public:
  PieceSource(Input input, PieceSizes& sizes) : input_(input), sizes_(sizes) {}
  ReadResult Read(std::span<std::uint8_t> buffer, const std::atomic<bool>& /*stop*/) override {
    if (input_.empty()) return ReadResult::Ended();
    const std::size_t count = std::min({std::max<std::size_t>(sizes_.Next(), 1), buffer.size(), input_.size()});
    std::memcpy(buffer.data(), input_.data(), count);
    input_ = input_.subspan(count);
    return ReadResult::Bytes(count);
  }
  std::uint64_t Size() const override { return 0; }

 private:
  Input input_;
  PieceSizes& sizes_;
};

FrameExport ReadWhole(InputForm form, Input input) {
  const auto reader = MakeExportReader(form);
  reader->Feed(input);
  reader->Finish();
  return std::move(reader->Result());
}

FrameExport ReadInPieces(InputForm form, Input input, PieceSizes& sizes) {
  const auto reader = MakeExportReader(form);
  while (!input.empty()) {
    const std::size_t size = std::min(sizes.Next(), input.size());
    reader->Feed(input.first(size));
    input = input.subspan(size);
  }
  reader->Finish();
  return std::move(reader->Result());
}

void CheckReaders(InputForm form, Input input, PieceSizes& sizes) {
  const FrameExport whole = ReadWhole(form, input);
  const FrameExport pieces = ReadInPieces(form, input, sizes);
  Require(whole.frames.size() == pieces.frames.size() && whole.rejected == pieces.rejected,
          "the split read counted differently");
  // Lines end at LF, CR LF or a lone CR.
  std::uint64_t lines = 1;
  for (std::size_t i = 0; i < input.size(); ++i)
    lines += input[i] == '\n' || (input[i] == '\r' && (i + 1 == input.size() || input[i + 1] != '\n'));
  Require(whole.details.size() == std::min<std::uint64_t>(whole.rejected, FileSummary::kMaxRejectedDetails),
          "rejected entries without their details");
  for (std::size_t i = 0; i < whole.details.size(); ++i) {
    Require(whole.details[i].line >= 1 && whole.details[i].line <= lines, "a rejected entry outside the file");
    Require(whole.details[i].line == pieces.details[i].line && whole.details[i].reason == pieces.details[i].reason,
            "the split read rejected differently");
  }
  for (std::size_t i = 0; i < whole.frames.size(); ++i) {
    const ExportedFrame& a = whole.frames[i];
    const ExportedFrame& b = pieces.frames[i];
    Require(a.unixMs == b.unixMs && a.length == b.length && a.positions == b.positions &&
                whole.stations.at(a.station) == pieces.stations.at(b.station),
            "the split read gave another frame");
    Require(!a.positions.empty() && a.positions.size() <= kFrameCapacity && a.positions[0] == 0 && a.length >= 3,
            "a frame of the wrong shape");
  }
}

bool IsUtf8WithoutControls(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    if (lead < 0x20) return false;
    const std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3
                               : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<std::uint8_t>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

// The input in a file of memory, decoded in `form` with merging and no
// store. (The form is told, not sniffed: a piece may tell it before a FEND
// further on would.)
FileSummary DecodeUnstored(Input input, InputForm form) {
  const int fd = ::memfd_create("import_fuzz", MFD_CLOEXEC);
  Require(fd >= 0, "no file for the input");
  for (Input rest = input; !rest.empty();) {
    const ssize_t wrote = ::write(fd, rest.data(), rest.size());
    Require(wrote > 0, "the input was not written to its file");
    rest = rest.subspan(static_cast<std::size_t>(wrote));
  }
  LoggedFrames logged;
  DuplicateMerger merger(logged);
  LogDecoder decoder(nullptr);
  decoder.MergeDuplicates(&merger);
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  FileSource file(path);
  const std::atomic<bool> stop{false};
  const FileSummary summary = DecodeSource(decoder, file, path, stop, SourceReading{.form = form});
  ::close(fd);
  return summary;
}

void CheckDecode(Input input, PieceSizes& sizes) {
  static Records records;
  if (records.RecordCount() > 20000) records.Clear();
  const std::int64_t base = records.RecordCount();
  DuplicateMerger merger;
  LogDecoder decoder(records);
  decoder.MergeDuplicates(&merger);
  PieceSource source(input, sizes);
  const std::atomic<bool> stop{false};
  const FileSummary summary = DecodeSource(decoder, source, "export", stop);
  Require(summary.ok() && !summary.stopped && summary.bytes == input.size(), "the decode did not read every byte");
  Require(static_cast<std::uint64_t>(records.RecordCount() - base) == summary.records, "records and store disagree");
  const std::uint64_t placed = summary.records + summary.mergedDuplicates + summary.rejectedFrames + summary.pointingRecords;
  Require(placed <= summary.frames && summary.frames <= placed + summary.cutOffFrames, "frames do not add up");
  Require(summary.form == InputForm::Kiss || summary.pointingRecords == 0, "an export with pointing records");
  for (std::int64_t n = base + 1; n <= records.RecordCount(); ++n) {
    const std::vector<RecordOrigin> origins = records.Origins(n);
    Require(!origins.empty() && *origins.front().file == "export", "a record without its file");
    const std::string line = JsonlLine(records.At(n), n, &origins);
    Require(line.ends_with("]}") && IsUtf8WithoutControls(line), "a JSON line that is not whole");
  }
  const FileSummary unstored = DecodeUnstored(input, summary.form);
  Require(unstored.ok() && unstored.bytes == input.size(), "the file was not read whole");
  Require(unstored.records == summary.records && unstored.mergedDuplicates == summary.mergedDuplicates,
          "merging without a store counted differently");
}

}  // namespace
}  // namespace corvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  const Input input(data, size);
  PieceSizes sizes(input);
  CheckReaders(InputForm::ExportText, input, sizes);
  CheckReaders(InputForm::ExportJson, input, sizes);
  CheckDecode(input, sizes);
  return 0;
}
