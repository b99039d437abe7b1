#include "input_verdict.h"

#include <algorithm>
#include <span>

#include "inputs/input_forms.h"
#include "log_decoder.h"

namespace corvane {

namespace {

// A warning when rejected frames outnumber the records this many times.
constexpr std::uint64_t kRejectedPerRecord = 4;
// ... and are at least this many: a few stray frames are no sign of anything.
constexpr std::uint64_t kRejectedForWarning = 20;

// UTF-16 text: a byte order mark, or ASCII with a zero byte beside every character.
bool LooksLikeUtf16(std::span<const std::uint8_t> head) {
  if (head.size() >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF))) return true;
  if (head.size() < 8) return false;
  std::size_t zerosEven = 0, zerosOdd = 0;
  for (std::size_t i = 0; i < head.size(); ++i)
    if (head[i] == 0) ++(i % 2 == 0 ? zerosEven : zerosOdd);
  const std::size_t half = head.size() / 2;
  return std::max(zerosEven, zerosOdd) * 10 >= half * 9 && std::min(zerosEven, zerosOdd) * 10 <= half;
}

// How the input starts, quoted: its first bytes, printable ASCII as it is
// and every other byte as \xNN, so that the user can tell what the file is.
std::string QuotedStart(std::span<const std::uint8_t> head) {
  constexpr std::size_t kShownBytes = 16;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text = "\"";
  for (std::size_t i = 0; i < std::min(head.size(), kShownBytes); ++i) {
    const std::uint8_t b = head[i];
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
      text += static_cast<char>(b);
    } else {
      text += "\\x";
      text += kHex[b >> 4];
      text += kHex[b & 0xF];
    }
  }
  text += head.size() > kShownBytes ? "…\"" : "\"";
  return text;
}

std::string_view MostCommonRejection(const FileSummary& s) {
  return RejectReasonText(s.rejectedAsTooShort * 2 > s.rejectedFrames ? RejectReason::TooShort
                                                                      : RejectReason::NotFromSpacecraft);
}

std::string Counted(std::uint64_t count, std::string_view thing) {
  return std::to_string(count) + " " + std::string(thing) + (count == 1 ? "" : "s");
}

std::string NothingDecodable(const FileSummary& s) {
  if (s.bytes == 0) return "empty: nothing to decode";
  if (LooksLikeUtf16(s.head)) return "UTF-16 text: save the export as UTF-8";
  if (s.form != InputForm::Kiss) {
    const std::string form(InputFormOf(s.form).name);
    if (s.frames == 0 && s.rejectedEntries == 0) return form + " without a single entry";
    if (s.frames == 0) return form + " whose entries are all bad";
  }
  if (s.frames == 0) {
    const bool noFend = s.bytesBeforeFirstFend == s.bytes;
    return "not a KISS log or frame export (starts with " + QuotedStart(s.head) + "; " +
           (noFend ? "no FEND" : "no frame") + " in its " + Counted(s.bytes, "byte") + ")";
  }
  std::string text = "no record of QT7ORB-1: none of its " + Counted(s.frames, "frame") + " became one";
  if (s.rejectedFrames > 0) text += " (most often: " + std::string(MostCommonRejection(s)) + ")";
  return text;
}

}  // namespace

InputVerdict JudgeInput(const FileSummary& s) {
  if (!s.ok() || s.stopped) return {};
  // Pointing records alone are no telemetry (and random bytes make a few).
  if (s.records == 0 && s.mergedDuplicates == 0) return {NothingDecodable(s), true};
  // A merged duplicate is a frame of telemetry too, only kept by another record.
  const std::uint64_t telemetry = s.records + s.mergedDuplicates;
  if (s.rejectedFrames >= kRejectedForWarning && s.rejectedFrames > kRejectedPerRecord * telemetry) {
    std::string against = Counted(s.records, "record");
    if (s.mergedDuplicates > 0) against += " and " + Counted(s.mergedDuplicates, "merged duplicate");
    return {Counted(s.rejectedFrames, "frame") + " rejected against " + against + " (most often: " +
                std::string(MostCommonRejection(s)) + ")",
            false};
  }
  return {};
}

}  // namespace corvane
