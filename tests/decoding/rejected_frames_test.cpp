// The frames that become no record: the reason and place the decoder
// reports for each, and the list that keeps the first of them.
#include "input_feed.h"
#include "rejected_frames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "duplicate_merger.h"
#include "test_frames.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Concat;
using test::DataFrame;
using test::Kiss;
using test::PointingFrame;

// One rejection a case expects, compared in order against the kept frames' reason and offset.
struct Reported {
  RejectReason reason;
  std::uint64_t offset;  // or the line of an export's entry
};

// Decodes `input` as one KISS input, in pieces of `piece` bytes.
std::vector<KeptRejectedFrame> RejectedIn(const Bytes& input, std::size_t piece, FileSummary* summary = nullptr,
                                          DuplicateMerger* merger = nullptr) {
  // The decoder stores good frames in `records` and reports each rejected frame to `list`, which
  // keeps them for reading back.
  Records records;
  RejectedFrameList list;
  LogDecoder decoder(records, &list);
  // When the caller gives no merger, a null pointer is passed on.
  decoder.MergeDuplicates(merger);
  InputFeed feed(decoder, "in.kss", InputForm::Kiss);
  // Feeds slices of at most `piece` bytes, the last one shortened: 10 bytes in pieces of 7 go in
  // as 7 then 3, so the reports must not depend on where the input is split.
  for (std::size_t at = 0; at < input.size(); at += piece)
    feed.Feed(std::span(input).subspan(at, std::min(piece, input.size() - at)));
  // End closes the input, which is where a frame still open at the end is reported; the summary is
  // copied out only when asked for.
  const FileSummary ended = feed.End();
  if (summary) *summary = ended;
  std::vector<KeptRejectedFrame> kept;
  // The kept frames are read back by index, in the order they were reported.
  for (std::size_t i = 0; i < list.KeptCount(); ++i) kept.push_back(list.At(i));
  return kept;
}

// Each case lists the rejections in input order, each with the byte offset of the FEND that opened
// the frame, counted from the start of the whole input.
TEST(RejectedFrames, EveryReasonOfAKissLogWithTheOffsetOfItsOpeningFend) {
  const Bytes good = Kiss(DataFrame());
  const Bytes foreign = Kiss(DataFrame("QB1XYZ"));
  // A data frame of 200 positions instead of the default 259, which the decoder rejects as too
  // short.
  const Bytes shortFrame = Kiss(DataFrame("QT7ORB", 0x62, 0, 200));
  const Bytes noTime = Kiss(PointingFrame("AOS;10;20;30"));
  Bytes cut = Kiss(DataFrame());
  // Dropping the closing FEND leaves the last frame unfinished when the input ends.
  cut.pop_back();
  struct Case {
    const char* what;
    Bytes input;
    std::vector<Reported> expected;
  };
  // Three bytes before any FEND belong to no frame, so a frame after them opens at offset 3.
  const Bytes junk{0x11, 0x22, 0x33};
  // After a good frame, the next frame opens at good.size(), the byte just past the good frame's
  // closing FEND.
  const Case cases[] = {
      {"a good frame", good, {}},
      {"a pointing record with a time", Kiss(PointingFrame("2024-05-01 10:00:00.000 UTC;1;2;3")), {}},
      {"another source after junk", Concat({junk, foreign}), {{RejectReason::NotFromSpacecraft, 3}}},
      {"too short after a good frame", Concat({good, shortFrame}), {{RejectReason::TooShort, good.size()}}},
      {"a pointing record without UTC", Concat({good, noTime}), {{RejectReason::PointingWithoutTime, good.size()}}},
      {"cut off at the end", Concat({foreign, cut}),
       {{RejectReason::NotFromSpacecraft, 0}, {RejectReason::CutOff, foreign.size()}}},
      // FENDs with nothing between them make no frame: the opening FEND is the last.
      {"after empty frames", Concat({Bytes{kFend, kFend}, foreign}), {{RejectReason::NotFromSpacecraft, 2}}},
      {"a KISS command other than data", Kiss(DataFrame("QB1XYZ", 0x62, 0x01, 20)),
       {{RejectReason::NotFromSpacecraft, 0}}},
  };
  for (const Case& c : cases) {
    // Each case is decoded whole, one byte at a time, and in pieces of 7, so a frame split across
    // calls must report the same offset.
    for (const std::size_t piece : {c.input.size(), std::size_t{1}, std::size_t{7}}) {
      FileSummary summary;
      const auto kept = RejectedIn(c.input, piece, &summary);
      ASSERT_EQ(kept.size(), c.expected.size()) << c.what << ", pieces of " << piece;
      for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].reason, c.expected[i].reason) << c.what;
        EXPECT_TRUE(kept[i].hasOffset) << c.what;
        EXPECT_EQ(kept[i].offset, c.expected[i].offset) << c.what << ", pieces of " << piece;
        EXPECT_EQ(kept[i].file, "in.kss");
        // A KISS input gives a byte offset and no line, so line stays 0.
        EXPECT_EQ(kept[i].line, 0u);
      }
      // The counts stay as they were: these are rejected or cut-off frames, or pointing records.
      std::uint64_t dataRejections = 0;
      // Only NotFromSpacecraft and TooShort add to rejectedFrames; CutOff and PointingWithoutTime
      // are kept in the list but leave that count alone. The bool adds 0 or 1.
      for (const auto& k : kept)
        dataRejections += k.reason == RejectReason::NotFromSpacecraft || k.reason == RejectReason::TooShort;
      EXPECT_EQ(summary.rejectedFrames, dataRejections) << c.what;
    }
  }
}

// The stored bytes are the unescaped positions plus the closing FEND, without the opening one. A
// frame of 30 positions is stored as 31 bytes with length 31.
TEST(RejectedFrames, KeepTheFramesStoredBytes) {
  const Bytes foreign = DataFrame("QB1XYZ", 0x62, 0, 30);
  // One piece of 4096 bytes holds the whole input.
  const auto kept = RejectedIn(Kiss(foreign), 4096);
  ASSERT_EQ(kept.size(), 1u);
  Bytes stored = foreign;
  stored.push_back(kFend);  // the closing FEND is the frame's last position
  EXPECT_EQ(kept[0].bytes, stored);
  EXPECT_EQ(kept[0].length, static_cast<std::int64_t>(stored.size()));
}

// The pointing record comes first, then the same good frame twice: the second copy is merged into
// the first and is neither listed nor rejected.
TEST(RejectedFrames, AMergedDuplicateIsNoRejectedFrame) {
  DuplicateMerger merger;
  FileSummary summary;
  const Bytes good = Kiss(DataFrame());
  const auto kept =
      RejectedIn(Concat({Kiss(PointingFrame("2024-05-01 10:00:00.000 UTC;1;2;3")), good, good}), 4096, &summary, &merger);
  EXPECT_EQ(summary.mergedDuplicates, 1u);
  EXPECT_TRUE(kept.empty());
}

TEST(RejectedFrames, BadEntriesAndFramesOfAnExportCarryTheirLine) {
  // The process id in the name keeps test runs in parallel from sharing one file.
  const fs::path path = fs::temp_directory_path() / ("corvane_rejected_" + std::to_string(::getpid()) + ".txt");
  std::string foreignHex, goodHex;
  const Bytes foreign = DataFrame("QB1XYZ");
  const Bytes good = DataFrame();
  // Hex of positions 1 on, without the command byte at position 0; each byte becomes its high four
  // bits' digit then its low four bits' digit.
  for (std::size_t i = 1; i < foreign.size(); ++i) foreignHex += std::string{kUpperHexDigits[foreign[i] >> 4], kUpperHexDigits[foreign[i] & 15]};
  for (std::size_t i = 1; i < good.size(); ++i) goodHex += std::string{kUpperHexDigits[good[i] >> 4], kUpperHexDigits[good[i] & 15]};
  {
    std::ofstream out(path, std::ios::binary);
    out << "2024-05-01 10:00:00|" << goodHex << "\n"
        << "2024-05-01 10:00:01|" << foreignHex << "\n"
        << "2024-05-01 10:00:02|ABC\n"
        << "not a line of the export\n";
  }
  Records records;
  RejectedFrameList list;
  LogDecoder decoder(records, &list);
  const FileSummary summary = DecodeFile(decoder, path.string());
  fs::remove(path);
  EXPECT_EQ(summary.rejectedEntries, 2u);
  EXPECT_EQ(summary.rejectedFrames, 1u);
  ASSERT_EQ(list.KeptCount(), 3u);
  // The entries are found while the file is read, the frames decoded after it.
  const KeptRejectedFrame odd = list.At(0), noBar = list.At(1), frame = list.At(2);
  EXPECT_EQ(odd.reason, RejectReason::BadEntry);
  EXPECT_EQ(odd.line, 3u);
  EXPECT_EQ(odd.detail, "an odd number of hex digits");
  // An export's rejections carry a line instead of an offset.
  EXPECT_FALSE(odd.hasOffset);
  EXPECT_EQ(noBar.line, 4u);
  EXPECT_EQ(noBar.detail, "no \"|\" after the time");
  EXPECT_EQ(frame.reason, RejectReason::NotFromSpacecraft);
  EXPECT_EQ(frame.line, 2u);
  EXPECT_FALSE(frame.hasOffset);
  // The hex left out the command byte, yet the stored frame begins with one.
  EXPECT_EQ(frame.bytes.front(), 0);  // a data frame's command byte
}

TEST(RejectedFrameList, KeepsTheFirstHundredThousandAndCountsTheRest) {
  RejectedFrameList list;
  const Bytes frame{0x00, 0x01, kFend};
  RejectedFrame rejected;
  rejected.file = "big.kss";
  rejected.hasOffset = true;
  rejected.bytes = frame;
  // The list keeps kKeptFrames reports, 100'000 going by the checks below; five more are reported
  // past that.
  const std::uint64_t reported = RejectedFrameList::kKeptFrames + 5;
  for (std::uint64_t i = 0; i < reported; ++i) {
    rejected.offset = i;
    rejected.reason = i % 2 ? RejectReason::TooShort : RejectReason::NotFromSpacecraft;
    // The same RejectedFrame is reused with a new offset each time, so At(0) still reading offset
    // 0 shows the list kept each report's values.
    list.OnFrameRejected(rejected);
  }
  EXPECT_EQ(list.KeptCount(), 100'000u);
  EXPECT_EQ(list.NotKept(), 5u);
  EXPECT_EQ(list.At(0).offset, 0u);
  EXPECT_EQ(list.At(99'999).offset, 99'999u);
  EXPECT_EQ(list.At(99'999).bytes, frame);
  const auto counts = list.CountsByReason();
  // Even i gives NotFromSpacecraft: of i = 0..100'004 that is 50'003 evens and 50'002 odds. The
  // counts cover the frames not kept as well.
  EXPECT_EQ(counts[static_cast<std::size_t>(RejectReason::NotFromSpacecraft)], 50'003u);
  EXPECT_EQ(counts[static_cast<std::size_t>(RejectReason::TooShort)], 50'002u);
  // The note begins with an ellipsis character, and no frames left out gives an empty note.
  EXPECT_EQ(NotKeptNote(list.NotKept()), "\u2026 and 5 more not kept");
  EXPECT_EQ(NotKeptNote(0), "");
}

// Every field of every kept frame reads back as reported, across files,
// details, frames without bytes, blocks of bytes filled up, and frames past
// the number kept.
TEST(RejectedFrameList, KeepsEveryFieldAsReported) {
  constexpr std::size_t kKeep = 3000;  // 512-byte frames fill more than one block
  RejectedFrameList list(kKeep);
  std::vector<KeptRejectedFrame> reported;
  const std::string files[] = {"/logs/day1.kss", "/logs/a much longer name of an export file.json"};
  const std::string details[] = {"", "no frame field", "not hexadecimal"};
  std::vector<std::uint8_t> bytes(512);
  for (std::uint64_t i = 0; i < kKeep + 7; ++i) {
    // Byte k of frame i is (i * 31 + k) mod 256, so each frame's bytes differ from its
    // neighbours'.
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<std::uint8_t>(i * 31 + k);
    RejectedFrame frame;
    // The file name switches every 1000 frames, and even frames carry an offset while odd ones
    // carry a line.
    frame.file = files[i / 1000 % 2];
    frame.hasOffset = i % 2 == 0;
    frame.offset = i * 517;
    frame.line = frame.hasOffset ? 0 : i + 1;
    frame.reason = static_cast<RejectReason>(i % kRejectReasons);
    frame.detail = details[i % 3];
    // Every fifth frame has length 0 and no bytes; the others have length i % 600 and i % 512 + 1
    // bytes, so length and byte count are checked separately.
    frame.length = i % 5 == 0 ? 0 : static_cast<std::int64_t>(i % 600);
    frame.bytes = FrameBytes(bytes).first(i % 5 == 0 ? 0 : static_cast<std::size_t>(i % 512 + 1));
    list.OnFrameRejected(frame);
    // The expected frames hold their own strings and bytes, compared only after all the reports.
    reported.push_back({std::string(frame.file), frame.hasOffset, frame.offset, frame.line, frame.reason,
                        std::string(frame.detail), frame.length, {frame.bytes.begin(), frame.bytes.end()}});
  }
  ASSERT_EQ(list.KeptCount(), kKeep);
  EXPECT_EQ(list.NotKept(), 7u);
  std::array<std::uint64_t, kRejectReasons> counts{};
  for (const KeptRejectedFrame& frame : reported) ++counts[static_cast<std::size_t>(frame.reason)];
  // The counts include the 7 frames past the number kept.
  EXPECT_EQ(list.CountsByReason(), counts);
  for (std::size_t i = 0; i < list.KeptCount(); ++i) {
    const KeptRejectedFrame& want = reported[i];
    const KeptRejectedFrame got = list.At(i);
    ASSERT_EQ(got.file, want.file) << i;
    ASSERT_EQ(got.hasOffset, want.hasOffset) << i;
    ASSERT_EQ(got.offset, want.offset) << i;
    ASSERT_EQ(got.line, want.line) << i;
    ASSERT_EQ(got.reason, want.reason) << i;
    // ReasonAt must agree with the reason At gives for the same index.
    ASSERT_EQ(list.ReasonAt(i), want.reason) << i;
    ASSERT_EQ(got.detail, want.detail) << i;
    ASSERT_EQ(got.length, want.length) << i;
    ASSERT_EQ(got.bytes, want.bytes) << i;
  }
}

}  // namespace
}  // namespace corvane
