// SatNOGS DB frame exports: told apart from KISS logs by their content, read
// in both forms, decoded oldest first; and the merge of duplicate frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "input_feed.h"
#include "duplicate_merger.h"
#include "frame_export.h"
#include "inputs/input_forms.h"
#include "log_decoder.h"
#include "test_frames.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// A spacecraft frame told apart by its sequence byte, as export hex: the
// data frame's positions after the command byte.
Bytes Beacon(std::uint8_t sequence) {
  Bytes frame = test::DataFrame();
  test::Put(frame, 167, {sequence, 0x00});
  return frame;
}
std::string Hex(const Bytes& frame) {
  std::string hex;
  // Starting at index 1 leaves the leading byte out of the hex, so a 5-byte frame gives 8 hex
  // characters.
  for (std::size_t i = 1; i < frame.size(); ++i) {
    // Each byte gives two digits, the high nibble in upper case and the low nibble in lower case:
    // 0xC0 becomes "C0" and 0x2A becomes "2a". This mix checks that the reader accepts either
    // case.
    hex += kUpperHexDigits[frame[i] >> 4];
    hex += static_cast<char>(std::tolower(kUpperHexDigits[frame[i] & 0x0F]));  // both cases are hex
  }
  return hex;
}

// Gives each test its own scratch directory and one Records store. Decode fills that store on
// every call, so records from several decodes in one test add up.
class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep the directories of parallel runs and of separate tests
    // apart. TearDown removes the directory with everything written into it.
    dir_ = fs::temp_directory_path() / ("corvane_export_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The file is written in binary so CR and LF bytes reach it unchanged. The temporary ofstream is
  // destroyed, and so flushed, before the path is returned. Writing the same name again replaces
  // the file.
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  // Builds a fresh LogDecoder over the shared records_ on every call. With a null merger,
  // duplicate merging stays off and every frame becomes a record.
  FileSummary Decode(const std::string& path, DuplicateMerger* merger = nullptr) {
    LogDecoder decoder(records_);
    decoder.MergeDuplicates(merger);
    return DecodeFile(decoder, path);
  }

  fs::path dir_;
  Records records_;
};

// Each case gives the bytes seen so far and whether the file has ended. nullopt means more bytes
// are needed before the form can be told.
TEST(InputForm, SniffedFromTheFirstBytes) {
  struct Case {
    const char* what;
    std::string head;
    bool ended;
    std::optional<InputForm> form;
  };
  // Once the input has ended, the reader must decide. Anything that is neither clear JSON nor a
  // whole export line is read as KISS, including noise and an empty file, while the same bytes
  // unended may still be waiting. A FEND after an export line also makes the file KISS.
  const Case cases[] = {
      {"a FEND", "\xC0\x00", false, InputForm::Kiss},
      {"blanks and [", " \r\n\t[{", true, InputForm::ExportJson},
      {"a [ still coming", " [{", false, std::nullopt},
      {"a byte order mark and [", "\xEF\xBB\xBF[", true, InputForm::ExportJson},
      // Bytes before the first FEND belong to no frame: they do not make a log an export.
      {"a banner before the first FEND", "[log start]\r\n\xC0\x00", false, InputForm::Kiss},
      {"a frame's tail before the first FEND", "{\x01\x02\xC0\x00", false, InputForm::Kiss},
      {"a [ before binary bytes", "[\x01\x02\x03", true, InputForm::Kiss},
      {"an object", "{\"detail\":\"x\"}", true, InputForm::ExportJson},
      {"a whole export line", "2024-03-10 09:53:03|8A\n", false, InputForm::ExportText},
      {"a line still coming", "2024-03-10 09:53:03|8A", false, std::nullopt},
      {"an export line after a bad one", "oops\n2024-03-10 09:53:03|8A\n", true, InputForm::ExportText},
      {"an export line with a FEND later", "2024-03-10 09:53:03|8A\n\xC0", true, InputForm::Kiss},
      {"noise", "\x89PNG\r\n", true, InputForm::Kiss},
      {"a byte order mark before noise", "\xEF\xBB\xBFnoise\n", true, InputForm::Kiss},
      {"nothing yet", "", false, std::nullopt},
      {"an empty file", "", true, InputForm::Kiss},
  };
  for (const Case& c : cases) {
    // The cast views the string's chars as unsigned bytes without copying them.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.head.data());
    EXPECT_EQ(ChooseInputForm({bytes, c.head.size()}, c.ended), c.form) << c.what;
  }
}

TEST_F(ExportTest, TextFormNewestFirstWithExtraFieldsAndCrLf) {
  // Four frame lines come out of time order. The 09:53:08 line carries an empty field and then a
  // station. The second 09:53:03 line has an extra field. A blank line follows, then a frame from
  // another callsign.
  const std::string path = Write("frames.txt", "2024-03-10 09:53:08|" + Hex(Beacon(2)) + "||Station_22-KO04hr\r\n" +
                                                   "2024-03-10 09:53:03|" + Hex(Beacon(1)) + "\r\n" +
                                                   "2024-03-10 09:53:03|" + Hex(Beacon(3)) + "|x|\r\n" + "\r\n" +
                                                   "2024-03-10 09:53:09|" + Hex(test::DataFrame("QB1XYZ")) + "\r\n");
  const FileSummary summary = Decode(path);
  EXPECT_EQ(summary.form, InputForm::ExportText);
  // All four lines holding a frame count as frames, the rejected foreign one included.
  EXPECT_EQ(summary.frames, 4u);
  EXPECT_EQ(summary.pointingRecords, 0u);
  EXPECT_EQ(summary.rejectedFrames, 1u);  // another station's frame
  EXPECT_EQ(summary.rejectedEntries, 0u);  // the blank line holds no entry
  ASSERT_EQ(records_.RecordCount(), 3);
  // Oldest first; frames of the same second keep the file's order.
  EXPECT_EQ(records_.At(1).Utc(), " 2024-03-10 09:53:03.000 UTC");
  // The record holds the whole Beacon(1), leading byte included although the hex left it out,
  // followed by a FEND: the same bytes a KISS frame would leave.
  EXPECT_EQ(records_.At(1).HexDump(), HexDumpText(test::Concat({Beacon(1), Bytes{kFend}})));
  // A line with nothing after the frame leaves the station empty.
  EXPECT_EQ(records_.At(1).Station(), "");
  EXPECT_EQ(records_.At(2).HexDump(), HexDumpText(test::Concat({Beacon(3), Bytes{kFend}})));
  EXPECT_EQ(records_.At(3).Utc(), " 2024-03-10 09:53:08.000 UTC");
  // The station is taken from the field after the empty one.
  EXPECT_EQ(records_.At(3).Station(), "Station_22-KO04hr");
  EXPECT_EQ(records_.At(3).File(), path);
}

// Lines end at LF, CR LF or a lone CR, also where a CR LF pair is split
// between two reads of the file.
TEST_F(ExportTest, TextLinesEndAtLfCrLfOrALoneCr) {
  // Each ending gets its own five-line file and a fresh Records. The same file name is reused and
  // overwritten.
  for (const std::string ending : {"\n", "\r\n", "\r"}) {
    std::string text;
    // i runs from 0 to 4, giving the times 09:53:00 to 09:53:04 and five distinct beacons.
    for (std::uint8_t i = 0; i < 5; ++i) text += "2024-03-10 09:53:0" + std::to_string(i) + "|" + Hex(Beacon(i)) + ending;
    Records records;
    const FileSummary summary = DecodeFile(LogDecoder(records), Write("frames.txt", text));
    // The message prints the ending's last byte, 10 or 13, to name the failing case.
    EXPECT_EQ(records.RecordCount(), 5) << static_cast<int>(ending.back());
    EXPECT_EQ(summary.rejectedEntries, 0u);
  }
  const std::string line = "2024-03-10 09:53:03|" + Hex(Beacon(1));
  const std::unique_ptr<ExportReader> reader = MakeExportReader(InputForm::ExportText);
  // An empty stretch between a CR and its LF changes nothing.
  for (const std::string& piece : {line + "\r", std::string(), "\n" + line + "\r", std::string("\r\n"), line}) {
    reader->Feed({reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()});
  }
  reader->Finish();
  EXPECT_EQ(reader->Result().rejected, 0u);
  ASSERT_EQ(reader->Result().frames.size(), 3u);
  EXPECT_EQ(reader->Result().frames[2].line, 4u);  // the split CR LF ends one line, not two
}

TEST_F(ExportTest, TextLinesNotInTheFormAreRejectedWithTheirLine) {
  const std::string good = "2024-03-10 09:53:03|" + Hex(Beacon(1)) + "\n";
  struct Case {
    std::string line;
    const char* reason;
  };
  const Case cases[] = {
      {"2024-03-10 09:53:04", "no \"|\""},
      {"just words", "no \"|\""},
      {"2024-02-30 09:53:04|00", "the time is not"},
      {"2024-03-10 9:53:04|00", "the time is not"},
      {"2024-03-10 09:53:04|", "no frame"},
      {"2024-03-10 09:53:04||station", "no frame"},
      {"2024-03-10 09:53:04|ABC", "odd number"},
      {"2024-03-10 09:53:04|0G", "not a hex digit"},
      {"2024-03-10 09:53:04|00 11", "not a hex digit"},
      {"2024-03-10 09:53:04|" + std::string(70000, '0'), "longer than"},
  };
  for (const Case& c : cases) {
    Records records;
    LogDecoder decoder(records);
    const FileSummary summary = DecodeFile(decoder, Write("bad.txt", good + c.line + "\n" + good));
    // Messages keep the first 40 characters so the 70000-digit case stays readable.
    EXPECT_EQ(records.RecordCount(), 2) << c.line.substr(0, 40);
    EXPECT_EQ(summary.rejectedEntries, 1u) << c.line.substr(0, 40);
    ASSERT_EQ(summary.rejectedDetails.size(), 1u);
    EXPECT_EQ(summary.rejectedDetails[0].line, 2u);
    EXPECT_NE(summary.rejectedDetails[0].reason.find(c.reason), std::string::npos) << summary.rejectedDetails[0].reason;
  }
}

TEST_F(ExportTest, EmptyFileGivesNothing) {
  // An ended empty file sniffs as KISS and must still decode without error.
  const FileSummary summary = Decode(Write("empty.txt", ""));
  EXPECT_TRUE(summary.ok());
  EXPECT_EQ(summary.frames + summary.rejectedEntries, 0u);
  EXPECT_EQ(records_.RecordCount(), 0);
}

TEST_F(ExportTest, JsonFormInPages) {
  // Three JSON arrays follow one another after a byte order mark, the middle one empty. Keys come
  // in any order and observer may be null. The decoded string holds a bracket, a brace, a comma
  // and an escaped quote, which must not end the entry early.
  const std::string path =
      Write("frames.json", "\xEF\xBB\xBF[{\"timestamp\": \"2024-03-10T09:53:03Z\", \"frame\": \"" + Hex(Beacon(2)) +
                               "\", \"observer\": \"KO04\", \"decoded\": \"[{,\\\"]\"},\n"
                               " {\"observer\": null, \"frame\": \"" + Hex(Beacon(1)) +
                               "\", \"timestamp\": \"2024-03-10T09:53:01.250Z\"}]\n[]\n[{\"timestamp\": "
                               "\"2024-03-10T09:53:05Z\", \"frame\": \"" + Hex(Beacon(3)) + "\"}]\n");
  const FileSummary summary = Decode(path);
  EXPECT_EQ(summary.form, InputForm::ExportJson);
  EXPECT_EQ(summary.rejectedEntries, 0u);
  // Records come oldest first across pages, 09:53:01.250, 09:53:03 and 09:53:05, with milliseconds
  // kept.
  ASSERT_EQ(records_.RecordCount(), 3);
  EXPECT_EQ(records_.At(1).Utc(), " 2024-03-10 09:53:01.250 UTC");
  // A null observer gives an empty station, like a text line without one.
  EXPECT_EQ(records_.At(1).Station(), "");
  EXPECT_EQ(records_.At(2).Station(), "KO04");
  EXPECT_EQ(records_.At(3).Utc(), " 2024-03-10 09:53:05.000 UTC");
}

TEST_F(ExportTest, JsonEntriesNotInTheFormAreRejectedWithTheirLine) {
  const std::string good = "{\"timestamp\": \"2024-03-10T09:53:03Z\", \"frame\": \"" + Hex(Beacon(1)) + "\"}";
  struct Case {
    std::string text;  // the whole file
    const char* reason;
    std::uint64_t line;
    int records;
  };
  const Case cases[] = {
      {"[" + good + ",\n{\"frame\": \"00\"}]", "no \"timestamp\"", 2, 1},
      {"[" + good + ",\n{\"timestamp\": \"yesterday\", \"frame\": \"00\"}]", "not an ISO 8601", 2, 1},
      {"[" + good + ",\n{\"timestamp\": \"2024-03-10T09:53:03Z\"}]", "no \"frame\"", 2, 1},
      {"[" + good + ",\n{\"timestamp\": \"2024-03-10T09:53:03Z\", \"frame\": \"0x00\"}]", "not a hex digit", 2, 1},
      {"[" + good + ",\n{\"timestamp\": \"2024-03-10T09:53:03Z\", \"frame\": 12}]", "no \"frame\"", 2, 1},
      {"[" + good + ",\n\n\"text\"]", "not an object", 3, 1},
      {"[" + good + ",\n{\"timestamp\": }]", "not valid JSON", 2, 1},
      {"[" + good + ",\n{\"timestamp\": \"2024", "ends inside", 2, 1},
      {"[" + good + ",\n]", "no value after", 2, 1},
      {"{\"detail\": \"Invalid token.\"}", "not a JSON array", 1, 0},
      {"[" + good + "]\n" + good, "not a JSON array", 2, 1},
      // Only the entry nested too deeply is refused, however deep it goes.
      {"[" + std::string(70, '[') + std::string(70, ']') + ",\n" + good + ",\n" + good + ",\n" + good + "]",
       "nested too deeply", 1, 3},
  };
  for (const Case& c : cases) {
    Records records;
    LogDecoder decoder(records);
    const FileSummary summary = DecodeFile(decoder, Write("bad.json", c.text));
    EXPECT_EQ(records.RecordCount(), c.records) << c.text.substr(c.text.size() - 30);
    ASSERT_EQ(summary.rejectedEntries, 1u) << c.text.substr(c.text.size() - 30);
    EXPECT_EQ(summary.rejectedDetails[0].line, c.line) << c.reason;
    EXPECT_NE(summary.rejectedDetails[0].reason.find(c.reason), std::string::npos) << summary.rejectedDetails[0].reason;
  }
}

TEST_F(ExportTest, SameFramesFromTwoStationsMergeIntoOneRecordEach) {
  std::string a, b;
  // Station QA2G has beacons 0 to 2 at 09:53:10 to 09:53:12, and KO04 has the same three frames
  // two seconds later, inside the merge window.
  for (std::uint8_t i = 0; i < 3; ++i) {
    a += "2024-03-10 09:53:1" + std::to_string(i) + "|" + Hex(Beacon(i)) + "||QA2G\n";
    b += "2024-03-10 09:53:1" + std::to_string(i + 2) + "|" + Hex(Beacon(i)) + "||KO04\n";
  }
  const std::string pathA = Write("a.txt", a), pathB = Write("b.txt", b);
  DuplicateMerger merger;
  EXPECT_EQ(Decode(pathA, &merger).mergedDuplicates, 0u);
  // The second file adds no records. Each of its frames joins the record made from the first file,
  // whose origins then list both stations in decode order.
  const FileSummary second = Decode(pathB, &merger);
  EXPECT_EQ(second.mergedDuplicates, 3u);
  EXPECT_EQ(second.records, 0u);
  ASSERT_EQ(records_.RecordCount(), 3);
  for (std::int64_t n = 1; n <= 3; ++n) {
    const std::vector<RecordOrigin> origins = records_.Origins(n);
    ASSERT_EQ(origins.size(), 2u);
    EXPECT_EQ(*origins[0].station, "QA2G");
    EXPECT_EQ(*origins[1].station, "KO04");
    EXPECT_EQ(*origins[1].file, pathB);
  }
  Decode(pathB, &merger);  // the same place again is noted once
  EXPECT_EQ(records_.Origins(1).size(), 2u);
  Decode(pathB);  // without merging every frame is a record
  // The three merged records plus three new ones from the unmerged decode give 6.
  EXPECT_EQ(records_.RecordCount(), 6);
}

TEST_F(ExportTest, MergeWindowIsThirtySecondsEitherWay) {
  struct Case {
    const char* later;
    int records;
  };
  // The first copy is at 09:53:00. A copy 30 s later or earlier still merges, giving 1 record,
  // while 31 s either way gives a second record, so the 30 s bound is inclusive. Each case starts
  // with fresh records and a fresh merger.
  const Case cases[] = {{"09:53:30", 1}, {"09:53:31", 2}, {"09:52:30", 1}, {"09:52:29", 2}};
  for (const Case& c : cases) {
    Records records;
    DuplicateMerger merger;
    LogDecoder decoder(records);
    decoder.MergeDuplicates(&merger);
    DecodeFile(decoder, Write("first.txt", "2024-03-10 09:53:00|" + Hex(Beacon(1)) + "\n"));
    DecodeFile(decoder, Write("second.txt", std::string("2024-03-10 ") + c.later + "|" + Hex(Beacon(1)) + "\n"));
    EXPECT_EQ(records.RecordCount(), c.records) << c.later;
  }
}

TEST_F(ExportTest, FramesWithoutTimeStampsMergeAnywhereInTheOpen) {
  // Beacon(1) appears twice in one file, so the second copy merges at once and gives 1. Decoding
  // the file again merges all three of its frames, giving 3, and the store still holds two
  // records.
  const Bytes log = test::Concat({test::Kiss(Beacon(1)), test::Kiss(Beacon(2)), test::Kiss(Beacon(1))});
  const std::string path = Write("plain.kss", std::string(log.begin(), log.end()));
  DuplicateMerger merger;
  EXPECT_EQ(Decode(path, &merger).mergedDuplicates, 1u);
  EXPECT_EQ(Decode(path, &merger).mergedDuplicates, 3u);
  EXPECT_EQ(records_.RecordCount(), 2);
  EXPECT_EQ(records_.Origins(1).size(), 1u);  // the same file and station noted once
}

// Frames longer than the store keeps are compared whole, whichever form
// they came in: a KISS log and an export hash the positions past the
// capacity alike.
TEST_F(ExportTest, LongFramesMergeOnlyWhenTheyMatchWhole) {
  const Bytes long600 = test::DataFrame("QT7ORB", 0x62, 0, 600);
  Bytes differsLate = long600;
  // differsLate changes one byte far into the frame, and oneMore adds a 601st position. Neither
  // may merge with long600.
  test::Put(differsLate, 551, {0x5A});
  Bytes oneMore = long600;
  oneMore.push_back(0x00);
  // The pointing frame ahead of the long frame carries 09:53:00, ten seconds before the export
  // lines, so they fall inside the merge window.
  const Bytes log = test::Concat({test::Kiss(test::PointingFrame("Time: 2024-03-10 09:53:00.000 UTC;1;2;3")),
                                  test::Kiss(long600)});
  Records records;
  DuplicateMerger merger;
  LogDecoder decoder(records);
  decoder.MergeDuplicates(&merger);
  DecodeFile(decoder, Write("first.kss", std::string(log.begin(), log.end())));
  const FileSummary summary = DecodeFile(decoder, Write("second.txt", "2024-03-10 09:53:10|" + Hex(long600) + "\n" +
                                                                          "2024-03-10 09:53:10|" + Hex(differsLate) + "\n" +
                                                                          "2024-03-10 09:53:10|" + Hex(oneMore) + "\n"));
  // Only the exact copy merges. The three records are the long frame and the two export lines that
  // differ from it.
  EXPECT_EQ(summary.mergedDuplicates, 1u);
  EXPECT_EQ(records.RecordCount(), 3);
}

}  // namespace
}  // namespace corvane
