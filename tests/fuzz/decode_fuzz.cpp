// libFuzzer target: arbitrary bytes as a log, and as the text of a number.
//
// Every input is decoded twice. Once in one piece as the file "log", and
// once split into pieces of sizes drawn from the input (empty pieces among
// them) as the file "first" and then again as "log" with the same decoder.
// Both stores must hold the same records: how the bytes arrive must not
// matter, and nothing of one file may leak into the next. Every way the
// deframer can scan must hand on the same frames. Then every text a
// record can show or export is rendered, and the three value forms are
// checked against the value they stand for.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "input_feed.h"
#include "channel_table.h"
#include "csv_export.h"
#include "jsonl_export.h"
#include "kiss_count_reader.h"
#include "kiss_reader.h"
#include "leading_number.h"
#include "log_decoder.h"
#include "records.h"
#include "tlm_report.h"
#include "value_text.h"
#include "piece_sizes.h"

namespace corvane {
namespace {

using Input = std::span<const std::uint8_t>;

void Fail(const char* what) {
  std::fprintf(stderr, "decode_fuzz: %s\n", what);
  std::abort();
}

void Require(bool condition, const char* what) {
  if (!condition) Fail(what);
}

using fuzz::PieceSizes;

// What the decoder tells its window, which must not depend on the split.
// Record numbers are checked to run on without a gap and left out, so that
// the same input decoded as a second file tells the same.
class Transcript : public DecodeObserver {
 public:
  explicit Transcript(std::int64_t recordsBefore) : records_(recordsBefore) {}
  void OnAddressPair(std::string_view pair) override { text_.append("A").append(pair).push_back('\n'); }
  void OnTimeStamp(std::string_view utc) override { text_.append("T").append(utc).push_back('\n'); }
  // Without the bytes read, which follow the split.
  void OnProgress(const ProgressStep& step) override {
    text_.append("P").append(step.AddressPair()).append(" @").append(step.utc).append(step.inputEnded ? " end\n" : "\n");
  }
  void OnRecordAccepted(const TelemetryRecord& record, std::int64_t number) override {
    Require(number == ++records_, "record numbers do not run on");
    text_.append("R").append(record.Utc()).push_back('\n');
  }
  void OnFileEnded(const FileSummary& summary) override {
    text_.append("E").append(std::to_string(summary.records)).push_back('\n');
  }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  std::int64_t records_;
};

// The frames of the records a decoder tells, as it told them: without a
// store, the frames it was handed; the store must give back the same.
class FramesTold : public DecodeObserver {
 public:
  void OnRecordAccepted(const TelemetryRecord& record, std::int64_t /*number*/) override {
    const FrameBytes frame = record.Frame();
    frames.emplace_back(frame.begin(), frame.end());
  }
  std::vector<std::vector<std::uint8_t>> frames;
};

FileSummary DecodeWhole(LogDecoder& decoder, std::string_view name, Input input) {
  InputFeed feed(decoder, name, InputForm::Kiss);
  feed.Feed(input);
  return feed.End();
}

FileSummary DecodeInPieces(LogDecoder& decoder, std::string_view name, Input input, PieceSizes& sizes) {
  InputFeed feed(decoder, name, InputForm::Kiss);
  while (!input.empty()) {
    const std::size_t size = std::min(sizes.Next(), input.size());
    feed.Feed(input.first(size));
    input = input.subspan(size);
  }
  if (sizes.Next() == 0) feed.Feed({});
  return feed.End();
}

void RequireSameCounts(const FileSummary& a, const FileSummary& b) {
  Require(a.bytes == b.bytes && a.frames == b.frames && a.pointingRecords == b.pointingRecords &&
              a.records == b.records && a.cutOffFrames == b.cutOffFrames && a.rejectedFrames == b.rejectedFrames,
          "the split decode counted differently");
}

bool SameRecord(const TelemetryRecord& a, const TelemetryRecord& b) {
  const auto fa = a.Frame(), fb = b.Frame();
  return a.Utc() == b.Utc() && fa.size() == fb.size() && std::equal(fa.begin(), fa.end(), fb.begin()) &&
         std::memcmp(a.Values().data(), b.Values().data(), sizeof(double) * kChannelSlots) == 0;
}

// Texts are read back as long doubles: the 15 digits of a value near the
// largest double may round to a number beyond it.
long double ParseC(std::string text, char separator) {
  for (char& c : text)
    if (c == separator) c = '.';
  if (text == "Inf") return HUGE_VALL;
  if (text == "-Inf") return -HUGE_VALL;
  if (text == "NaN") return NAN;
  char* end = nullptr;
  const long double value = std::strtold(text.c_str(), &end);
  Require(end == text.c_str() + text.size() && !text.empty(), "a value text is not a number");
  return value;
}

bool SameOrBothNaN(long double a, long double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The three forms must stand for the value: whole numbers exactly, two
// decimals within half a hundredth, general numbers to 15 digits.
void CheckValueTexts(double value, char separator) {
  const long double exact = value;
  const long double whole = ParseC(WholeNumberText(value), separator);
  Require(SameOrBothNaN(whole, std::isfinite(value) ? std::nearbyint(exact) : exact), "whole number text is off");

  const std::string twoText = TwoDecimalsText(value, separator);
  const std::size_t point = twoText.find(separator);
  Require(!std::isfinite(value) || (point != std::string::npos && point + 3 == twoText.size()),
          "two decimals text has no two decimals");
  Require(twoText != "-0" + std::string(1, separator) + "00", "two decimals text of zero has a minus sign");
  const long double two = ParseC(twoText, separator);
  Require(std::isfinite(value) ? std::fabs(two - exact) <= 0.005L + std::fabs(exact) * 0x1p-52L
                                : SameOrBothNaN(two, exact),
          "two decimals text is off");

  const long double general = ParseC(GeneralNumberText(value, separator), separator);
  Require(std::isfinite(value) ? std::fabs(general - exact) <= std::fabs(exact) * 1e-14L
                                : SameOrBothNaN(general, exact),
          "general number text is off");
}

// Control characters must be escaped in JSON, and the line must be UTF-8.
bool IsUtf8WithoutControls(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    if (lead < 0x20) return false;
    const std::size_t length = lead < 0x80             ? 1
                               : (lead & 0xE0) == 0xC0 ? 2
                               : (lead & 0xF0) == 0xE0 ? 3
                               : (lead & 0xF8) == 0xF0 ? 4
                                                       : 0;
    if (length == 0 || (length == 2 && lead < 0xC2) || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<std::uint8_t>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

// Everything a record shows or exports, for the records after `base`.
void ReadBack(const Records& records, std::int64_t base, char separator) {
  for (std::int64_t n = 1; base + n <= records.RecordCount(); ++n) {
    const TelemetryRecord record = records.At(base + n);
    Require(record.Frame().size() <= kFrameCapacity, "a record stored more than 512 positions");
    const std::string dump = record.HexDump();
    Require(dump.size() == 3 * (record.Frame().size() + 1) && dump.starts_with("C0 "), "hex dump has the wrong shape");
    Require(record.LinkSummary().starts_with("QT7ORB-1>QA2G-X>"), "link summary has the wrong start");
    Require(!record.File().empty(), "record without a file");
    // The store gives back what the channels of its frame decode to.
    const std::array<double, kChannelSlots> values = record.Values();
    std::array<double, kChannelSlots> decoded;
    DecodeChannels(record.Frame(), record.Azimuth(), record.Elevation(), record.Illumination(), decoded);
    Require(std::memcmp(values.data(), decoded.data(), sizeof values) == 0, "the store changed a value");
    for (const double value : values) CheckValueTexts(value, separator);
    for (int channel = 0; channel < kChannelSlots; ++channel)
      static_cast<void>(GridValueText(record, channel, separator));
    const std::string csv = CsvDataLine(record, separator);
    Require(std::count(csv.begin(), csv.end(), ';') == kChannelSlots, "CSV line without a field for every channel");
    const std::string json = JsonlLine(record, n);
    Require(json.starts_with("{\"record\":") && json.ends_with("]}"), "JSON line has the wrong shape");
    Require(IsUtf8WithoutControls(json), "JSON line is not UTF-8 without control characters");
    if (n == 1) static_cast<void>(TlmReport(RecordTexts(record, separator)));
  }
}

// The stores live across inputs and are emptied only now and then: a fresh
// store maps its first blocks anew, which would cost more than the decode.
// (Every input also interns its file names and time stamps.)
constexpr std::int64_t kRecordsBeforeClear = 20000;
constexpr int kInputsBeforeClear = 10000;

void DecodeTwoWays(Input input, char separator) {
  static Records whole, pieces;
  static int inputs = 0;
  if (pieces.RecordCount() > kRecordsBeforeClear || ++inputs > kInputsBeforeClear) {
    whole.Clear();
    pieces.Clear();
    inputs = 0;
  }
  const std::int64_t wholeBase = whole.RecordCount();
  const std::int64_t piecesBase = pieces.RecordCount();

  Transcript wholeTranscript(wholeBase), piecesTranscript(piecesBase);
  LogDecoder wholeDecoder(whole, &wholeTranscript);
  const FileSummary wholeSummary = DecodeWhole(wholeDecoder, "log", input);
  Require(wholeSummary.ok() && wholeSummary.bytes == input.size(), "decoding bytes failed");
  const std::int64_t count = whole.RecordCount() - wholeBase;
  Require(static_cast<std::uint64_t>(count) == wholeSummary.records, "records and store disagree");

  FramesTold told;
  LogDecoder unstoredDecoder(&told);
  static_cast<void>(DecodeWhole(unstoredDecoder, "log", input));
  Require(told.frames.size() == static_cast<std::size_t>(count), "a decode without a store told other records");

  PieceSizes sizes(input);
  LogDecoder piecesDecoder(pieces, &piecesTranscript);
  RequireSameCounts(DecodeInPieces(piecesDecoder, "first", input, sizes), wholeSummary);
  RequireSameCounts(DecodeInPieces(piecesDecoder, "log", input, sizes), wholeSummary);

  Require(pieces.RecordCount() - piecesBase == 2 * count, "the split decode stored a different number of records");
  for (std::int64_t n = 1; n <= count; ++n) {
    const TelemetryRecord a = whole.At(wholeBase + n);
    const TelemetryRecord first = pieces.At(piecesBase + n);
    const TelemetryRecord second = pieces.At(piecesBase + count + n);
    Require(a.File() == "log", "a record of another file");
    Require(std::ranges::equal(a.Frame(), told.frames[static_cast<std::size_t>(n - 1)]),
            "the store gave back another frame than it was given");
    Require(SameRecord(a, first) && first.File() == "first", "the split decode changed a record");
    Require(SameRecord(a, second) && second.File() == "log", "a second file decoded differently from the first");
  }
  Require(piecesTranscript.Text() == wholeTranscript.Text() + wholeTranscript.Text(),
          "the split decode told the window something else");

  ReadBack(whole, wholeBase, separator);
}

// The frames and drops of one deframing, as text to compare: of each frame
// its first `kept` positions, its length and whether it was cut off.
class FrameDigest : public FrameHandler {
 public:
  explicit FrameDigest(std::size_t kept = kFrameCapacity) : kept_(kept) {}
  void OnFrame(const Frame& frame) override {
    const auto bytes = frame.bytes.first(std::min(kept_, frame.bytes.size()));
    text.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    text.append("|" + std::to_string(frame.length) + (frame.cutOff ? "c\n" : "\n"));
  }
  std::string text;

 private:
  std::size_t kept_;
};

template <typename Reader>
std::string Deframe(Reader& reader, Input input, FrameDigest& digest) {
  PieceSizes sizes(input);
  while (!input.empty()) {
    const std::size_t size = std::min(sizes.Next(), input.size());
    reader.Feed(input.first(size), digest);
    input = input.subspan(size);
  }
  reader.Finish(digest);
  return digest.text + std::to_string(reader.Drops().bytesBeforeFirstFend) + "/" +
         std::to_string(reader.Drops().brokenEscapes);
}

std::string DeframeOnPath(Input input, KissScanPath path, std::size_t kept = kFrameCapacity) {
  KissReader reader;
  Require(reader.UseScanPath(path), "a scan path the processor runs was refused");
  FrameDigest digest(kept);
  return Deframe(reader, input, digest);
}

// What the summary's count reader hands on: the first positions only.
std::string CountOnPath(Input input, KissScanPath path, std::size_t kept) {
  KissCountReader reader(kept);
  Require(reader.UseScanPath(path), "a scan path the processor runs was refused");
  FrameDigest digest(kept);
  return Deframe(reader, input, digest);
}

// Every way of scanning frame content hands on the same frames, and the
// count reader their first positions.
void CompareScanPaths(Input input) {
  constexpr std::size_t kCountKept = 15;
  const std::string portable = DeframeOnPath(input, KissScanPath::Portable);
  const std::string portableHeads = DeframeOnPath(input, KissScanPath::Portable, kCountKept);
  for (const KissScanPath path : BuiltKissScanPaths()) {
    if (!ProcessorRuns(path)) continue;
    Require(DeframeOnPath(input, path) == portable, "scan paths deframe differently");
    Require(CountOnPath(input, path, kCountKept) == portableHeads, "the count reader deframes differently");
  }
}

}  // namespace
}  // namespace corvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  const Input input(data, size);
  const char separator = size % 2 == 1 ? ',' : '.';
  DecodeTwoWays(input, separator);
  CompareScanPaths(input);

  // The input as the text of a pointing field, and its first bytes as a
  // double of any value the three forms may meet.
  const double number = LeadingNumber(std::string(data, data + size));
  CheckValueTexts(number, separator);
  if (size >= sizeof(double)) {
    double raw;
    std::memcpy(&raw, data, sizeof raw);
    CheckValueTexts(raw, separator);
  }
  return 0;
}
