/*
 * Runs telemetry logs through the decoder from start to finish. Test helpers build frames and wrap
 * them in KISS framing. The bytes then go through an InputFeed or a ByteSource into a LogDecoder,
 * which keeps accepted records in Records and reports to DecodeObserver implementations. Several
 * observers here write each call down as text, so whole call sequences can be compared exactly.
 * The tests cover which frames are accepted, address and link texts, how pointing records are read
 * and how their state is kept per input, LeadingNumber, decoding from files, FIFOs and scripted
 * sources with and without read-ahead, duplicate merging, and errors thrown by an observer.
 */
#include "duplicate_merger.h"
#include "input_feed.h"
#include "leading_number.h"
#include "log_decoder.h"
#include "observer_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "test_frames.h"

namespace corvane {
namespace {

using test::Bytes;
using test::DataFrame;
using test::Kiss;
using test::PointingFrame;

// Keeps every address pair, time stamp and accepted record in the order it is told, so a test can
// compare whole sequences.
class Recorder : public DecodeObserver {
 public:
  void OnAddressPair(std::string_view pair) override { pairs.emplace_back(pair); }
  void OnTimeStamp(std::string_view utc) override { stamps.emplace_back(utc); }
  // Only the record's hex dump text and its number are kept, both copied during the call.
  void OnRecordAccepted(const TelemetryRecord& record, std::int64_t number) override {
    dumps.push_back(record.HexDump());
    numbers.push_back(number);
  }
  std::vector<std::string> pairs, stamps, dumps;
  std::vector<std::int64_t> numbers;
};

// Holds what one DecodeFrames run leaves behind: the store, the recording observer and the input's
// summary.
struct Decoded {
  Records records;
  Recorder seen;
  FileSummary summary;
};

// Decodes one input, given as a sequence of unescaped frames.
std::unique_ptr<Decoded> DecodeFrames(std::initializer_list<Bytes> frames) {
  auto d = std::make_unique<Decoded>();
  // The decoder refers to the store and observer inside d, which outlive it because d is returned.
  LogDecoder decoder(d->records, &d->seen);
  InputFeed feed(decoder, "test.kss", InputForm::Kiss);
  // Each frame gets its own KISS framing and its own Feed call.
  for (const Bytes& frame : frames) feed.Feed(Kiss(frame));
  // End closes the input and returns its counts; the records are already in d->records.
  d->summary = feed.End();
  return d;
}

// Each case is a single frame alone in an input, so "accepted" means exactly one record. SSID
// bytes are 0x60 | ssid << 1, so 0x62 is SSID 1 and 0x76 is SSID 11. SSID 11's text, QT7ORB-11,
// still contains QT7ORB-1.
TEST(Acceptance, SourceCommandLengthAndCompleteness) {
  struct Case {
    const char* what;
    Bytes frame;
    bool accepted;
  };
  const Case cases[] = {
      {"SSID 1", DataFrame("QT7ORB", 0x62), true},
      {"SSID 1 with the top bits set", DataFrame("QT7ORB", 0xE2), true},
      {"SSID 11 begins with the same text", DataFrame("QT7ORB", 0x76), true},
      {"SSID 0", DataFrame("QT7ORB", 0x60), false},
      {"SSID 2", DataFrame("QT7ORB", 0x64), false},
      {"lower case", DataFrame("qt7orb", 0x62), false},
      {"another station", DataFrame("QB1XYZ", 0x62), false},
      {"the spacecraft as destination only", DataFrame("QA2G", 0x60, 0, 259, "QT7ORB", 0x62), false},
      {"command 0x10", DataFrame("QT7ORB", 0x62, 0x10), true},
      {"command 9 is a pointing record", DataFrame("QT7ORB", 0x62, 9), false},
      {"content ends before the panel switch byte", DataFrame("QT7ORB", 0x62, 0, 258), false},
      {"content reaches the panel switch byte", DataFrame("QT7ORB", 0x62, 0, 259), true},
      {"five bytes", DataFrame("QT7ORB", 0x62, 0, 5), false},
  };
  for (const Case& c : cases) {
    const auto d = DecodeFrames({c.frame});
    EXPECT_EQ(d->records.RecordCount(), c.accepted ? 1 : 0) << c.what;
    // A frame with command byte 9 is a pointing record, so it is neither a record nor a rejection.
    // Every other frame that is not accepted adds exactly one rejection.
    EXPECT_EQ(d->summary.rejectedFrames, c.accepted || c.frame[0] == 9 ? 0u : 1u) << c.what;
  }
}

TEST(Acceptance, SourceAddressTextNamesTheSpacecraft) {
  // A frame is the spacecraft's when its source address text holds
  // "QT7ORB-1". Every SSID with near-miss call signs, and source addresses
  // with random bytes changed, are decided by that text.
  std::vector<Bytes> frames;
  // Builds 16 SSIDs × 7 call signs: the spacecraft's own, prefixes, suffixes, a changed letter and
  // one that is unrelated.
  for (int ssid = 0; ssid < 16; ++ssid) {
    // The SSID sits in bits 1 to 4 above 0x60; for example, ssid 5 gives 0x6A.
    const auto ssidByte = static_cast<std::uint8_t>(0x60 | ssid << 1);
    for (const char* call : {"QT7ORB", "QT7OR", "T7ORB", "QT7ORC", "Q7ORB", "QT7ORBX", "1"})
      frames.push_back(DataFrame(call, ssidByte));
  }
  // A fixed seed makes the 3000 changed frames the same on every run.
  std::mt19937 rng(15);
  std::uniform_int_distribution<int> position(9, 15), byte(0, 255);
  for (int i = 0; i < 3000; ++i) {
    Bytes frame = DataFrame("QT7ORB", static_cast<std::uint8_t>(0x60 | (i % 16) << 1));
    // Odd i changes two bytes and even i changes one. Every third i flips only the lowest bit
    // instead of writing a random byte.
    for (int changes = 1 + i % 2; changes > 0; --changes) {
      // Positions 9 to 15 are the seven that AddressText(frame, 9) reads; subtracting one turns a
      // position into an index.
      const auto at = static_cast<std::size_t>(position(rng) - 1);
      frame[at] = i % 3 == 0 ? static_cast<std::uint8_t>(frame[at] ^ 1) : static_cast<std::uint8_t>(byte(rng));
    }
    frames.push_back(frame);
  }
  Records records;
  LogDecoder decoder(records);
  InputFeed feed(decoder, "sources.kss", InputForm::Kiss);
  std::vector<std::string> expected;
  for (const Bytes& frame : frames) {
    feed.Feed(Kiss(frame));
    // The expected list applies the text rule on its own, in feed order, using the same helper the
    // check uses.
    if (AddressText(frame, 9).find("QT7ORB-1") != std::string::npos) expected.push_back(AddressText(frame, 9));
  }
  feed.End();
  std::vector<std::string> accepted;
  // Record numbers start at 1 and follow acceptance order.
  for (std::int64_t n = 1; n <= records.RecordCount(); ++n) {
    const TelemetryRecord record = records.At(n);
    accepted.push_back(AddressText(record.Frame(), 9));
  }
  EXPECT_EQ(accepted, expected);
  // Guards against a seed that leaves too few matches for the comparison to mean anything.
  EXPECT_GT(expected.size(), 100u);
}

TEST(Acceptance, ShortFrameAfterAGoodOneIsNoPhantomRecord) {
  // The five-byte frame comes right after an accepted one. It must not produce a second record
  // from what the first one left behind.
  const auto d = DecodeFrames({DataFrame(), Bytes{0x00, 0x01, 0x02, 0x03, 0x04}});
  EXPECT_EQ(d->records.RecordCount(), 1);
}

TEST(Acceptance, FrameCutOffByTheEndIsNeverARecord) {
  Records records;
  LogDecoder decoder(records);
  InputFeed feed(decoder, "cut.kss", InputForm::Kiss);
  Bytes bytes = Kiss(DataFrame());
  bytes.pop_back();  // no closing FEND
  feed.Feed(bytes);
  const FileSummary summary = feed.End();
  EXPECT_EQ(records.RecordCount(), 0);
  // A cut-off frame is still counted among the input's frames.
  EXPECT_EQ(summary.cutOffFrames, 1u);
  EXPECT_EQ(summary.frames, 1u);
}

TEST(AddressTexts, TrimmedCallSignsAndSsidSuffix) {
  struct Case {
    const char* call;
    std::uint8_t ssid;
    const char* text;
  };
  // Bits above the SSID are ignored, SSID 0 adds no suffix, bit 0 set (0x61) changes nothing, and
  // an empty call sign gives empty text.
  const Case cases[] = {{"QT7ORB", 0x62, "QT7ORB-1"}, {"QT7ORB", 0xE2, "QT7ORB-1"}, {"QT7ORB", 0x60, "QT7ORB"},
                        {"QT7ORB", 0xE0, "QT7ORB"},   {"QA2G", 0x7E, "QA2G-15"},    {"", 0x60, ""},
                        {"Q", 0x61, "Q"}};
  for (const Case& c : cases) {
    const Bytes frame = DataFrame(c.call, c.ssid);
    EXPECT_EQ(AddressText(frame, 9), c.text) << c.call;
  }
  Bytes inner = DataFrame();
  // Address bytes hold characters shifted left one bit, as the shifts here show, with spaces as
  // padding.
  test::Put(inner, 2, {' ' << 1, 'A' << 1, ' ' << 1, 'B' << 1, ' ' << 1, ' ' << 1});
  EXPECT_EQ(AddressText(inner, 2), "A B");  // only the ends are trimmed
}

// The pair of frames with command byte 0, told when it changes: a repeated
// pair is not told again, one that comes back after another is, and so is
// the first pair of the next input.
TEST(AddressTexts, PairOfFramesWithCommandZeroWhenItChanges) {
  // Source QT7ORB-1, command byte 0, 259 bytes of content, and destination QA2G with SSID 2
  // (0x64).
  const Bytes spacecraft = DataFrame("QT7ORB", 0x62, 0, 259, "QA2G", 0x64);
  const auto d = DecodeFrames({spacecraft, spacecraft, DataFrame("QB1XYZ", 0x60), DataFrame("QT7ORB", 0x62, 0x10),
                               PointingFrame("x UTC;1;2;3"), spacecraft, spacecraft});
  // Trace: the first spacecraft frame is told, and the repeat is not. QB1XYZ is told. The 0x10
  // frame and the pointing frame have a command other than 0, so they are never told. The
  // spacecraft frame is told again after QB1XYZ, and its repeat is not. That gives three pairs.
  EXPECT_EQ(d->seen.pairs, (std::vector<std::string>{"QA2G-2 | QT7ORB-1", "QA2G | QB1XYZ", "QA2G-2 | QT7ORB-1"}));

  Recorder seen;
  // This decoder has no store; it only tells its observer.
  LogDecoder decoder(&seen);
  for (const char* name : {"a.kss", "b.kss"}) {
    InputFeed feed(decoder, name, InputForm::Kiss);
    feed.Feed(test::Concat({Kiss(spacecraft), Kiss(spacecraft)}));
    feed.End();
  }
  // The same pair is told once per input, because each new input starts with no pair.
  EXPECT_EQ(seen.pairs, (std::vector<std::string>{"QA2G-2 | QT7ORB-1", "QA2G-2 | QT7ORB-1"}));
}

// Writes down every event it is told, whatever it said it wants.
class EventLog : public DecodeObserver {
 public:
  explicit EventLog(DecodeEvents wants) : wants_(wants) {}
  DecodeEvents Wants() const override { return wants_; }
  void OnAddressPair(std::string_view pair) override { events.push_back("pair " + std::string(pair)); }
  void OnTimeStamp(std::string_view utc) override { events.push_back("stamp " + std::string(utc)); }
  void OnRecordAccepted(const TelemetryRecord& /*record*/, std::int64_t number) override {
    events.push_back("record " + std::to_string(number));
  }
  void OnBetweenFrames(std::uint64_t bytesRead, std::uint64_t /*fileSize*/) override {
    events.push_back("between " + std::to_string(bytesRead));
  }
  void OnFileEnded(const FileSummary& summary) override { events.push_back("ended " + summary.path); }
  void OnFrame(const Frame& frame) override { events.push_back("frame " + std::to_string(frame.length)); }
  void OnFrameRejected(const RejectedFrame& frame) override {
    events.push_back("rejected " + std::string(RejectReasonText(frame.reason)));
  }
  void OnProgress(const ProgressStep& step) override {
    // Written as "progress read/size pair @utc", with " end" on the final step; tests search for "
    // pair @".
    events.push_back("progress " + std::to_string(step.bytesRead) + "/" + std::to_string(step.inputSize) + " " +
                     std::string(step.AddressPair()) + " @" + std::string(step.utc) + (step.inputEnded ? " end" : ""));
  }
  std::vector<std::string> events;

 private:
  DecodeEvents wants_;
};

// Keeps, in order, the events whose text starts with kind.
std::vector<std::string> Only(const std::vector<std::string>& events, std::string_view kind) {
  std::vector<std::string> kept;
  for (const std::string& e : events)
    if (e.starts_with(kind)) kept.push_back(e);
  return kept;
}

// A progress step names the pair of the latest frame with command byte 0,
// whether that frame became a record, a merged duplicate or a rejected frame.
TEST(ObserverEvents, ProgressNamesTheLatestDataFramesPair) {
  const Bytes first = DataFrame("QT7ORB", 0x62, 0, 259, "QA2G", 0x64);
  // Same as first except the destination SSID is 3 (0x66), so the two frames differ.
  const Bytes second = DataFrame("QT7ORB", 0x62, 0, 259, "QA2G", 0x66);
  const struct {
    const char* what;
    std::vector<Bytes> frames;
    std::string pair;
  } cases[] = {
      {"a record", {second, first}, "QA2G-2 | QT7ORB-1"},
      {"a merged duplicate", {first, second, first}, "QA2G-2 | QT7ORB-1"},
      {"a rejected frame", {first, DataFrame("QB1XYZ", 0x60)}, "QA2G | QB1XYZ"},
      {"a record after a rejected frame", {DataFrame("QB1XYZ", 0x60), second, PointingFrame("x UTC;1;2;3")},
       "QA2G-3 | QT7ORB-1"},
  };
  for (const auto& c : cases) {
    Records records;
    EventLog log(DecodeEvents{DecodeEvent::Progress});
    LogDecoder decoder(records, &log);
    DuplicateMerger merger;
    // Merging is on in every case, so a repeated frame becomes a merged duplicate instead of a
    // second record.
    decoder.MergeDuplicates(&merger);
    InputFeed feed(decoder, "in.kss", InputForm::Kiss);
    for (const Bytes& frame : c.frames) feed.Feed(Kiss(frame));
    feed.End();
    ASSERT_FALSE(log.events.empty()) << c.what;
    // Only the last progress step, the one that End produces, is checked.
    EXPECT_NE(log.events.back().find(" " + c.pair + " @"), std::string::npos) << c.what << ": " << log.events.back();
  }
}

// An observer is told the events it wants and no others, also through an
// ObserverList, and what it is told is what an observer of everything is
// told of the same kinds; the decode's records and counts do not change.
TEST(ObserverEvents, EachObserverIsToldWhatItWants) {
  // Four frames: an accepted data frame, a pointing frame, a frame from another station, and a
  // spacecraft frame with only 20 bytes of content. The last two are rejected.
  const Bytes input = test::Concat({Kiss(DataFrame()), Kiss(PointingFrame("a UTC;1;2;3")),
                                    Kiss(DataFrame("QB1XYZ", 0x60)), Kiss(DataFrame("QT7ORB", 0x62, 0, 20))});
  const auto decode = [&](DecodeObserver& observer) {
    Records records;
    LogDecoder decoder(records, &observer);
    InputFeed feed(decoder, "in.kss", InputForm::Kiss);
    feed.Feed(input);
    FileSummary summary = feed.End();
    // Whatever the observer wants, the decode keeps the same single record.
    EXPECT_EQ(records.RecordCount(), 1);
    return summary;
  };
  EventLog everything(DecodeEvents::All());
  const FileSummary all = decode(everything);
  EXPECT_EQ(Only(everything.events, "rejected").size(), 2u);
  EXPECT_EQ(Only(everything.events, "frame").size(), 4u);

  const std::pair<DecodeEvents, std::vector<std::string_view>> cases[] = {
      {{DecodeEvent::RecordAccepted}, {"record"}},
      {{DecodeEvent::Frame, DecodeEvent::FrameRejected}, {"frame", "rejected"}},
      {{DecodeEvent::AddressPair, DecodeEvent::TimeStamp, DecodeEvent::FileEnded}, {"pair", "stamp", "ended"}},
      {{DecodeEvent::BetweenFrames}, {"between"}},
      {{}, {}},
  };
  for (const auto& [wants, kinds] : cases) {
    // other sits in the list beside listed but wants only records. This shows the list passes each
    // event only to the members that want it.
    EventLog alone(wants), listed(wants), other({DecodeEvent::RecordAccepted});
    ObserverList list;
    list.Add(&listed);
    list.Add(&other);
    // Each case decodes twice: once with the observer alone and once through the list.
    for (DecodeObserver* observer : {static_cast<DecodeObserver*>(&alone), static_cast<DecodeObserver*>(&list)}) {
      const FileSummary summary = decode(*observer);
      EXPECT_EQ(summary.records, all.records);
      EXPECT_EQ(summary.rejectedFrames, all.rejectedFrames);
      EXPECT_EQ(summary.pointingRecords, all.pointingRecords);
    }
    std::vector<std::string> expected;
    // The expected events come from the full log in the same order. The kind plus a space must
    // start the text.
    for (const std::string& e : everything.events)
      for (const std::string_view kind : kinds)
        if (e.starts_with(std::string(kind) + " ")) expected.push_back(e);
    EXPECT_EQ(alone.events, expected) << kinds.size();
    EXPECT_EQ(listed.events, expected) << kinds.size();
    // other belongs only to the list, so it hears the record of a single decode.
    EXPECT_EQ(other.events, std::vector<std::string>{"record 1"});
  }
}

// Progress is told after every 64th frame of an input and when it ends,
// with the address pair of the latest data frame so far and the time stamp
// in force: what a progress display shows is what it would have kept from
// every change.
TEST(ObserverEvents, ProgressStepsCarryTheLatestAddressPairAndTimeStamp) {
  const Bytes a = Kiss(DataFrame("QT7ORB", 0x62, 0, 20));
  const Bytes b = Kiss(DataFrame("QB1XYZ", 0x60, 0, 20));
  Bytes input;
  // 64 frames of the spacecraft, then 65 of another station, then a pointing frame: 130 frames in
  // all.
  for (int i = 0; i < 64; ++i) input.insert(input.end(), a.begin(), a.end());
  for (int i = 0; i < 65; ++i) input.insert(input.end(), b.begin(), b.end());
  const Bytes pointing = Kiss(PointingFrame("x UTC"));
  input.insert(input.end(), pointing.begin(), pointing.end());
  const std::string size = std::to_string(input.size());

  EventLog seen({DecodeEvent::Progress});
  LogDecoder decoder(&seen);
  for (const char* name : {"a.kss", "b.kss"}) {
    InputFeed feed(decoder, name, InputForm::Kiss);
    // Both inputs are given the full log's size, which is why the second input's step shows size
    // as well.
    feed.SetInputSize(input.size());
    // The second input holds only the pointing frame.
    if (name == std::string("a.kss"))
      feed.Feed(input);
    else
      feed.Feed(pointing);  // no data frame: no pair of the input before
    feed.End();
  }
  const std::string whole = size + "/" + size;
  // Steps come after frame 64 (pair still QT7ORB, no stamp yet), after frame 128 (QB1XYZ), and at
  // End, which adds the stamp and " end". Since each input is fed in one call, bytesRead already
  // equals everything fed. The second input has no data frame, so its pair is empty, leaving two
  // spaces.
  EXPECT_EQ(seen.events,
            (std::vector<std::string>{"progress " + whole + " QA2G | QT7ORB-1 @", "progress " + whole + " QA2G | QB1XYZ @",
                                      "progress " + whole + " QA2G | QB1XYZ @x UTC end",
                                      "progress " + std::to_string(pointing.size()) + "/" + size + "  @x UTC end"}));
}

TEST(RecordTexts, HexDumpAndLinkSummary) {
  Bytes frame = DataFrame("QT7ORB", 0x76);  // SSID 11 still gives the fixed text
  // Source IP at 30 to 33 and destination IP at 34 to 37, then big-endian ports. 0x30 × 256 + 0x39
  // gives 12345, and 0x0050 gives 80.
  test::Put(frame, 30, {192, 168, 0, 7, 10, 0, 0, 1, 0x30, 0x39, 0x00, 0x50});
  const auto d = DecodeFrames({frame});
  ASSERT_EQ(d->records.RecordCount(), 1);
  const TelemetryRecord record = d->records.At(1);
  EXPECT_EQ(record.LinkSummary(),
            "QT7ORB-1>QA2G-X>AX.25 UI - IP: UDP, Source: 192.168.0.7:12345, Dest: 10.0.0.1:80");
  const std::string dump = record.HexDump();
  EXPECT_EQ(dump.size(), 3u * (259 + 1 + 1));  // opening FEND, 259 positions, closing FEND
  // C0 is the opening FEND and 00 is the command byte.
  EXPECT_EQ(dump.substr(0, 9), "C0 00 A2 ");
  EXPECT_EQ(dump.substr(dump.size() - 6), "00 C0 ");
  // The observer was handed the same dump that the stored record gives, as record number 1.
  EXPECT_EQ(d->seen.dumps, std::vector<std::string>{dump});
  EXPECT_EQ(d->seen.numbers, std::vector<std::int64_t>{1});
}

TEST(RecordTexts, LinkSummaryOfTheWidestAndNarrowestAddresses) {
  Bytes widest = DataFrame("QT7ORB", 0x62);
  // All ones gives the largest dotted quads and ports; all zeros gives the smallest.
  test::Put(widest, 30, {255, 255, 255, 255, 255, 255, 255, 255, 0xFF, 0xFF, 0xFF, 0xFF});
  Bytes narrowest = DataFrame("QT7ORB", 0x62);
  test::Put(narrowest, 30, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  const auto d = DecodeFrames({widest, narrowest});
  ASSERT_EQ(d->records.RecordCount(), 2);
  const std::string prefix = "QT7ORB-1>QA2G-X>AX.25 UI - IP: UDP, Source: ";
  EXPECT_EQ(d->records.At(1).LinkSummary(), prefix + "255.255.255.255:65535, Dest: 255.255.255.255:65535");
  EXPECT_EQ(d->records.At(2).LinkSummary(), prefix + "0.0.0.0:0, Dest: 0.0.0.0:0");
}

// Summaries are made one after another on one thread, as an export makes
// them: each follows a change of the first or last byte of the addresses.
TEST(RecordTexts, LinkSummaryFollowsEachChangeOfTheAddresses) {
  Bytes base = DataFrame("QT7ORB", 0x62);
  test::Put(base, 30, {1, 2, 3, 4, 5, 6, 7, 8, 0, 9, 0, 10});
  Bytes sourceChanged = base;
  // Changes only the first byte of the source address.
  test::Put(sourceChanged, 30, {11});
  Bytes portChanged = base;
  // Changes only the last byte, the destination port's low byte: 10 becomes 11.
  test::Put(portChanged, 41, {11});
  // The frames alternate, so each summary must differ from the one made just before it.
  const auto d = DecodeFrames({base, sourceChanged, base, portChanged, base});
  ASSERT_EQ(d->records.RecordCount(), 5);
  const std::string prefix = "QT7ORB-1>QA2G-X>AX.25 UI - IP: UDP, Source: ";
  const std::string baseText = prefix + "1.2.3.4:9, Dest: 5.6.7.8:10";
  const std::string expected[] = {baseText, prefix + "11.2.3.4:9, Dest: 5.6.7.8:10", baseText,
                                  prefix + "1.2.3.4:9, Dest: 5.6.7.8:11", baseText};
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(d->records.At(n).LinkSummary(), expected[n - 1]) << "record " << n;
}

TEST(RecordTexts, HexDumpOfALongFrameStopsAt512Positions) {
  const auto d = DecodeFrames({DataFrame("QT7ORB", 0x62, 0, 600)});
  ASSERT_EQ(d->records.RecordCount(), 1);
  // 600 bytes of content, yet only 513 entries: the opening FEND and the first 512 positions.
  EXPECT_EQ(d->records.At(1).HexDump().size(), 3u * 513);
}

TEST(PointingRecords, TimeStampAndNumbers) {
  struct Case {
    const char* text;
    const char* utc;
    double azimuth, elevation, illumination;
  };
  // The numbers come from the fields after the first ";" in order: azimuth, elevation,
  // illumination. A missing field leaves the value it had, which is 0 in a new input.
  const Case cases[] = {
      // Fewer than 25 characters before "UTC": the whole text is kept.
      {"2015-06-09 18:47:22.123 UTC;181.5;12;45", "2015-06-09 18:47:22.123 UTC;181.5;12;45", 181.5, 12, 45},
      // 25 or more: 25 before, "UTC" and the character after it.
      {"Pass 7 2015-06-09 18:47:22.123 UTC;1;2;3", " 2015-06-09 18:47:22.123 UTC", 1, 2, 3},
      {"Pass 7 2015-06-09 18:47:22.123 UTCZ;1", " 2015-06-09 18:47:22.123 UTCZ", 1, 0, 0},
      {"xxxxxxxxxxxxxxxxxxxxxxxxxUTC", "xxxxxxxxxxxxxxxxxxxxxxxxxUTC", 0, 0, 0},
      {"a UTC;10;20", "a UTC;10;20", 10, 20, 0},                // illumination keeps its value
      {"a;UTC;7", "a;UTC;7", 0, 7, 0},  // "UTC" in a later field: the whole text
      {"a UTC;12,5;-.5;5.", "a UTC;12,5;-.5;5.", 12, -0.5, 5},  // "," ends a number
  };
  for (const Case& c : cases) {
    // The data frame after the pointing frame becomes the record that carries the pointing state.
    const auto d = DecodeFrames({PointingFrame(c.text), DataFrame()});
    ASSERT_EQ(d->records.RecordCount(), 1) << c.text;
    const TelemetryRecord record = d->records.At(1);
    EXPECT_EQ(record.Utc(), c.utc) << c.text;
    EXPECT_EQ(record.Azimuth(), c.azimuth) << c.text;
    EXPECT_EQ(record.Elevation(), c.elevation) << c.text;
    EXPECT_EQ(record.Illumination(), c.illumination) << c.text;
    // A non-empty stamp is told to the observer once per pointing frame.
    EXPECT_EQ(d->seen.stamps, std::vector<std::string>{c.utc});
  }
}

TEST(PointingRecords, TextWithoutUtcEmptiesTheTimeStampButKeepsTheNumbers) {
  // The second pointing frame has no "UTC", so record 2 gets an empty stamp but keeps azimuth 1,
  // not 9.
  const auto d = DecodeFrames({PointingFrame("t UTC;1;2;3"), DataFrame(), PointingFrame("no stamp;9;9;9"), DataFrame()});
  ASSERT_EQ(d->records.RecordCount(), 2);
  EXPECT_EQ(d->records.At(1).Utc(), "t UTC;1;2;3");
  EXPECT_EQ(d->records.At(2).Utc(), "");
  EXPECT_EQ(d->records.At(2).Azimuth(), 1);
  // Only the first stamp is told; emptying it is not.
  EXPECT_EQ(d->seen.stamps.size(), 1u);
  // Both pointing frames are counted, even the one without a stamp.
  EXPECT_EQ(d->summary.pointingRecords, 2u);
}

TEST(PointingRecords, CutOffRecordIsStillTakenAndBytesAreLatin1) {
  Records records;
  LogDecoder decoder(records);
  InputFeed feed(decoder, "a.kss", InputForm::Kiss);
  feed.Feed(Kiss(DataFrame()));
  Bytes tail = Kiss(PointingFrame("\xB0 UTC;5;6;7"));
  // Dropping the last byte removes the closing FEND, so the pointing frame is cut off by the end
  // of input.
  tail.pop_back();
  feed.Feed(tail);
  feed.End();
  // The cut-off pointing frame still set the decoder's stamp and numbers. Byte 0xB0 comes back as
  // one char, unchanged.
  EXPECT_EQ(decoder.LastUtc(), "\xB0 UTC;5;6;7");
  EXPECT_EQ(decoder.LastIllumination(), 7);
}

TEST(PointingRecords, LongRecordTakesItsTextFromTheStoredPositions) {
  std::string text = "a UTC;1;2;3;";
  text.append(600, 'z');
  const auto d = DecodeFrames({PointingFrame(text), DataFrame()});
  // The text is 612 characters long; the stamp holds only its first 511.
  EXPECT_EQ(d->records.At(1).Utc(), text.substr(0, 511));
}

TEST(PointingRecords, StateBelongsToItsFile) {
  Records records;
  LogDecoder decoder(records);
  InputFeed feed(decoder, "one.kss", InputForm::Kiss);
  feed.Feed(Kiss(PointingFrame("2015-06-09 18:47:22.123 UTC;1;2;3")));
  feed.Feed(Kiss(DataFrame()));
  feed.End();
  // Same decoder, new input: pointing state from one.kss must not carry over.
  InputFeed second(decoder, "two.kss", InputForm::Kiss);
  second.Feed(Kiss(DataFrame()));
  second.End();
  ASSERT_EQ(records.RecordCount(), 2);
  EXPECT_EQ(records.At(1).File(), "one.kss");
  EXPECT_EQ(records.At(2).File(), "two.kss");
  // Record 2 sees an empty stamp and zero numbers, even though the decoder read a pointing frame
  // in the first input.
  EXPECT_EQ(records.At(2).Utc(), "");
  EXPECT_EQ(records.At(2).Azimuth(), 0);
  EXPECT_EQ(records.At(1).Values()[100], 1);
}

// What an observer copies out of the views it is handed.
class RecordCopier : public DecodeObserver {
 public:
  struct Copy {
    std::int64_t number;
    std::string utc, file, station, dump;
    std::array<double, kChannelSlots> values;
  };
  void OnRecordAccepted(const TelemetryRecord& record, std::int64_t number) override {
    // Values() arrives as an array, copied whole together with the texts.
    copies.push_back({number, std::string(record.Utc()), record.File(), record.Station(), record.HexDump(), record.Values()});
  }
  std::vector<Copy> copies;
};

// The store is one consumer of the decoder's records: a decode without it
// hands its observer the same records, numbered on across inputs, and the
// store's values (decoded later from the frame and the run) are those too.
TEST(DecodeWithoutStore, ObserverSeesTheRecordsAStoreKeeps) {
  Bytes changed = DataFrame();
  // These bytes make changed differ from DataFrame() at positions 167 and 43, so its stored values
  // differ from a plain frame's.
  test::Put(changed, 167, {0x80, 0x01});
  test::Put(changed, 43, {0xC1, 0x20, 0x00, 0x00});
  // one.kss gives records 1 to 5 and two.kss gives records 6 and 7. Pointing frames and rejected
  // frames make no records.
  const std::vector<std::pair<const char*, std::vector<Bytes>>> inputs = {
      {"one.kss", {DataFrame(), PointingFrame("2015-06-09 18:47:22.123 UTC;1.5;-0;3"), DataFrame(), changed,
                   PointingFrame("no stamp;9;9;9"), changed, PointingFrame("b UTC;-2;1e3;0.25"), DataFrame()}},
      {"two.kss", {changed, PointingFrame("c UTC;4;5;6"), DataFrame()}},
  };
  Records records;
  RecordCopier stored, unstored;
  LogDecoder withStore(records, &stored);
  LogDecoder withoutStore(&unstored);
  for (LogDecoder* decoder : {&withStore, &withoutStore}) {
    for (const auto& [name, frames] : inputs) {
      InputFeed feed(*decoder, name, InputForm::Kiss);
      for (const Bytes& frame : frames) {
        // Every frame is fed as KISS bytes except the first frame of two.kss, which arrives as an
        // exported frame.
        if (name != std::string("two.kss") || &frame != &frames.front()) {
          feed.Feed(Kiss(frame));
          continue;
        }
        // A frame of an export, heard by a station.
        Bytes positions = frame;
        // A closing FEND is added, and the frame is handed over with its full length.
        positions.push_back(kFend);
        // The station text "QA2G" is what record 6 must report.
        decoder->OnExportedFrame(Frame{positions, static_cast<std::int64_t>(positions.size()), false}, 1433875642123,
                                 "QA2G", 1);
      }
      feed.End();
    }
  }
  ASSERT_EQ(records.RecordCount(), 7);
  // The storeless decoder counts the same seven records, numbering them across both inputs.
  EXPECT_EQ(withoutStore.UnstoredRecords(), 7);
  // The decoder with the store tells each record from the frame in hand.
  for (const RecordCopier* told : {&unstored, &stored}) {
    SCOPED_TRACE(told == &stored ? "with the store" : "without a store");
    ASSERT_EQ(told->copies.size(), 7u);
    for (std::size_t i = 0; i < told->copies.size(); ++i) {
      const RecordCopier::Copy& a = told->copies[i];
      const TelemetryRecord kept = records.At(static_cast<std::int64_t>(i + 1));
      EXPECT_EQ(a.number, static_cast<std::int64_t>(i + 1));
      EXPECT_EQ(a.utc, kept.Utc()) << i;
      EXPECT_EQ(a.file, kept.File()) << i;
      EXPECT_EQ(a.station, kept.Station()) << i;
      EXPECT_EQ(a.dump, kept.HexDump()) << i;
      const std::array<double, kChannelSlots> values = kept.Values();
      // memcmp compares bytes, so -0 and +0 differ, and the two runs must agree bit for bit.
      EXPECT_EQ(std::memcmp(a.values.data(), values.data(), sizeof values), 0) << i;  // -0 included
    }
  }
  // Record 2 follows "1.5;-0;3", so its elevation is negative zero.
  EXPECT_TRUE(std::signbit(records.At(2).Elevation()));
  // Record 5 follows "b UTC;-2;1e3;0.25", and 1e3 is read as 1000.
  EXPECT_EQ(records.At(5).Elevation(), 1000);
  // Record 6 is the exported frame, carrying the station it was passed.
  EXPECT_EQ(records.At(6).Station(), "QA2G");
}

TEST(LeadingNumberTest, ReadsTheNumberAtTheStart) {
  struct Case {
    std::string text;
    double value;
  };
  const std::string seventyOnes(70, '1');
  // The reading rules these cases show: "," ends the number. D or d counts as an exponent marker.
  // An exponent with no digits is ignored. Spaces, tabs and newlines inside the number are
  // skipped, but "\r" ends it. Overflow gives infinity and underflow gives 0. Text with no digits
  // gives 0.
  const Case cases[] = {
      {"97.5", 97.5},   {"12,5", 12},      {"abc", 0},         {"", 0},         {".25", 0.25},
      {"-.5", -0.5},    {"5.", 5},         {"+7", 7},          {"1e", 1},       {"1e3", 1000},
      {"2D2", 200},     {"2d-1", 0.2},     {"1E+", 1},         {" 1 2 ", 12},   {"\t-\n3", -3},
      {"1\r2", 1},      {"-", 0},          {".", 0},           {"1e999", std::numeric_limits<double>::infinity()},
      {"-1e999", -std::numeric_limits<double>::infinity()},    {"1e-999", 0},   {"0.1", 0.1},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      // Numbers longer than any in a pointing record are read in full too.
      {std::string(70, '0') + "12.5", 12.5},
      {"0." + std::string(80, '0') + "5e8 1", 5},
      {std::string(400, '9'), std::numeric_limits<double>::infinity()},
      {seventyOnes + "e+", std::strtod(seventyOnes.c_str(), nullptr)},
  };
  for (const Case& c : cases) EXPECT_EQ(LeadingNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(DecodeFileTest, ReadsAFileAndCountsWhatItHeld) {
  // The process id keeps concurrent test runs from sharing a file.
  const auto path = std::filesystem::temp_directory_path() / ("corvane_decode_test_" + std::to_string(::getpid()) + ".kss");
  {
    std::ofstream out(path, std::ios::binary);
    // Five frames: a pointing frame, two accepted data frames, one frame from another station, and
    // a final FEND, 00, 01 with no closing FEND.
    const Bytes bytes = test::Concat({Kiss(PointingFrame("a UTC;1;2;3")), Kiss(DataFrame()), Kiss(DataFrame("QB1XYZ")),
                                      Kiss(DataFrame()), Bytes{kFend, 0x00, 0x01}});
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  Records records;
  LogDecoder decoder(records);
  const FileSummary summary = DecodeFile(decoder, path.string());
  std::filesystem::remove(path);
  // A cut-off last frame and a rejected frame still leave the summary ok.
  EXPECT_TRUE(summary.ok());
  EXPECT_EQ(summary.frames, 5u);
  EXPECT_EQ(summary.pointingRecords, 1u);
  EXPECT_EQ(summary.records, 2u);
  EXPECT_EQ(summary.rejectedFrames, 1u);
  EXPECT_EQ(summary.cutOffFrames, 1u);
  EXPECT_EQ(records.RecordCount(), 2);
}

TEST(DecodeFileTest, UnreadableInputGivesTheSystemsReason) {
  Records records;
  LogDecoder decoder(records);
  const FileSummary missing = DecodeFile(decoder, "/nonexistent/corvane.kss");
  // The error text is the system's message for the failure to open or read.
  EXPECT_EQ(missing.error, "No such file or directory");
  const FileSummary directory = DecodeFile(decoder, std::filesystem::temp_directory_path().string());
  EXPECT_EQ(directory.error, "Is a directory");
  EXPECT_EQ(records.RecordCount(), 0);
}

// A source that delivers a script of reads, as a disk, a pipe or a network
// connection might. Of a known size (as a regular file is), it is read on a
// thread of its own while the decoder works.
class ScriptedSource : public ByteSource {
 public:
  // sized decides whether Size reports the byte count or 0.
  ScriptedSource(std::vector<ReadResult> script, Bytes bytes, bool sized = false)
      : script_(std::move(script)), bytes_(std::move(bytes)), sized_(sized) {}
  std::uint64_t Size() const override { return sized_ ? bytes_.size() : 0; }
  ReadResult Read(std::span<std::uint8_t> buffer, const std::atomic<bool>& /*stop*/) override {
    // Once the script runs out, every later read reports the end.
    if (next_ == script_.size()) return ReadResult::Ended();
    ReadResult result = script_[next_++];
    if (result.status == ReadResult::Status::Data) {
      // A data step delivers at most its count, limited by the buffer and by the bytes left.
      // Failure, stop and end steps consume none.
      result.count = std::min({result.count, buffer.size(), bytes_.size() - offset_});
      std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset_), result.count, buffer.begin());
      offset_ += result.count;
    }
    return result;
  }

 private:
  std::vector<ReadResult> script_;
  Bytes bytes_;
  bool sized_;
  std::size_t next_ = 0, offset_ = 0;
};

// A data frame holding a FEND, which the log escapes.
Bytes FrameWithAnEscape() {
  Bytes frame = DataFrame();
  // The FEND at position 20 has to be escaped when Kiss frames the frame.
  test::Put(frame, 20, {kFend});
  return frame;
}

TEST(DecodeFromASource, ReadsEndErrorsAndStops) {
  const Bytes log = test::Concat({Kiss(PointingFrame("a UTC;1;2;3")), Kiss(DataFrame()), Kiss(FrameWithAnEscape())});
  const std::size_t twoFrames = Kiss(PointingFrame("a UTC;1;2;3")).size() + Kiss(DataFrame()).size();
  // Position 20 of the third frame lies 20 bytes after its opening FEND, which begins at
  // twoFrames.
  const std::size_t escape = twoFrames + 20;  // the FESC: position 20 follows the opening FEND
  using R = ReadResult;
  struct Case {
    const char* what;
    std::vector<ReadResult> script;
    std::uint64_t records, cutOff;
    std::string error;
    bool stopped;
  };
  // The pointing frame is never a record, so a full log gives 2 records. "stopped while waiting"
  // ends after the first data frame, and its later reads are never made. "reads split an escape"
  // ends the first read just before the FESC and delivers the FESC alone.
  const Case cases[] = {
      {"whole log in one read", {R::Bytes(log.size())}, 2, 0, "", false},
      {"one byte a read", std::vector<ReadResult>(log.size(), R::Bytes(1)), 2, 0, "", false},
      {"fails at once", {R::Failed("Input/output error")}, 0, 0, "Input/output error", false},
      {"fails inside the last frame", {R::Bytes(twoFrames + 5), R::Failed("Input/output error")}, 1, 1,
       "Input/output error", false},
      {"stopped while waiting", {R::Bytes(twoFrames), R::StoppedWaiting(), R::Bytes(log.size())}, 1, 0, "", true},
      {"reads split an escape", {R::Bytes(escape), R::Bytes(1), R::Bytes(log.size())}, 2, 0, "", false},
  };
  // Every case runs both directly and with the reading thread filling ahead.
  for (const bool sized : {false, true}) {
    for (const Case& c : cases) {
      const std::string what = std::string(c.what) + (sized ? ", read ahead" : "");
      Records records;
      LogDecoder decoder(records);
      ScriptedSource source(c.script, log, sized);
      const std::atomic<bool> stop{false};
      const FileSummary summary = DecodeSource(decoder, source, "scripted.kss", stop, SourceReading{.form = {}, .exportsAllowed = true, .readAhead = sized});
      EXPECT_EQ(summary.records, c.records) << what;
      EXPECT_EQ(records.RecordCount(), static_cast<std::int64_t>(c.records)) << what;
      EXPECT_EQ(summary.cutOffFrames, c.cutOff) << what;
      EXPECT_EQ(summary.error, c.error) << what;
      EXPECT_EQ(summary.stopped, c.stopped) << what;
      // No escape is reported broken, not even one split across reads.
      EXPECT_EQ(summary.brokenEscapes, 0u) << what;
      if (c.records > 0) {
        EXPECT_EQ(records.At(1).File(), "scripted.kss") << what;
      }
      if (c.records == 2) {
        const TelemetryRecord second = records.At(2);
        // The stored frame holds the unescaped FEND at position 20.
        EXPECT_EQ(FrameByte(second.Frame(), 20), kFend) << what;
      }
    }
  }
}

// Hears every call a decode makes, as text.
class CallLog : public DecodeObserver {
 public:
  std::string calls;
  void OnAddressPair(std::string_view pair) override { calls += "pair " + std::string(pair) + "\n"; }
  void OnTimeStamp(std::string_view utc) override { calls += "time " + std::string(utc) + "\n"; }
  void OnRecordAccepted(const TelemetryRecord& record, std::int64_t number) override {
    calls += "record " + std::to_string(number) + " " + record.HexDump() + "\n";
  }
  void OnBetweenFrames(std::uint64_t bytesRead, std::uint64_t /*fileSize*/) override {
    calls += "at " + std::to_string(bytesRead) + "\n";
  }
  void OnFileEnded(const FileSummary& summary) override {
    calls += "ended " + std::to_string(summary.records) + " " + std::to_string(summary.mergedDuplicates) + "\n";
  }
  void OnFrame(const Frame& frame) override {
    // Offset, length, buffer size and the cut-off flag together pin down how each frame was cut.
    calls += "frame " + std::to_string(frame.offset) + " " + std::to_string(frame.length) + " " +
             std::to_string(frame.whole.size()) + (frame.cutOff ? " cut off\n" : "\n");
  }
  void OnFrameRejected(const RejectedFrame& frame) override {
    calls += "rejected " + std::to_string(frame.offset) + " " + std::string(RejectReasonText(frame.reason)) + "\n";
  }
  void OnProgress(const ProgressStep& step) override {
    calls += "progress " + std::to_string(step.bytesRead) + " " + std::string(step.AddressPair()) + "\n";
  }
};

// A log of many batches of frames: records, their duplicates 1500 frames
// later (after the merger's index has grown), frames of other stations,
// frames longer than the store keeps, time stamps within the merge window,
// and a frame cut off at the end.
Bytes ManyBatchLog() {
  Bytes log;
  const auto add = [&log](const Bytes& frame) {
    const Bytes kiss = Kiss(frame);
    log.insert(log.end(), kiss.begin(), kiss.end());
  };
  for (int i = 0; i < 4000; ++i) {
    // A pointing frame before every 50th data frame; the seconds cycle from 10 to 29.
    if (i % 50 == 0) add(PointingFrame("Time: 2024-03-10 09:10:" + std::to_string(10 + i / 50 % 20) + ".000 UTC;1;2;3"));
    // Frames i and i + 1500 carry the same value bytes, making the later one a duplicate.
    const int value = i % 1500;
    // Every seventh frame comes from another station, and values with value % 97 == 5 give 900
    // bytes of content.
    Bytes frame = DataFrame(i % 7 == 3 ? "QB1XYZ" : "QT7ORB", 0x62, 0, value % 97 == 5 ? 900 : 259);
    // Value bytes, then a FEND and a FESC, so every frame needs escapes.
    test::Put(frame, 100, {static_cast<std::uint8_t>(value % 256), static_cast<std::uint8_t>(value / 256), kFend, kFesc});
    add(frame);
  }
  log.push_back(kFend);
  // A FEND followed by 40 bytes and no closing FEND leaves one cut-off frame.
  log.insert(log.end(), 40, 0x11);
  return log;
}

TEST(DecodeFromASource, ReadAheadTellsTheDecoderWhatADirectDecodeDoes) {
  const Bytes log = ManyBatchLog();
  for (const bool merging : {false, true}) {
    std::string calls[2];
    FileSummary summaries[2];
    std::int64_t records[2] = {};
    for (const bool sized : {false, true}) {
      Records store;
      CallLog observer;
      LogDecoder decoder(store, &observer);
      DuplicateMerger merger;
      if (merging) decoder.MergeDuplicates(&merger);
      // Reads of 5000 bytes, with enough of them to cover the whole log.
      ScriptedSource source(std::vector<ReadResult>(log.size() / 5000 + 1, ReadResult::Bytes(5000)), log, sized);
      const std::atomic<bool> stop{false};
      summaries[sized] = DecodeSource(decoder, source, "many.kss", stop, SourceReading{.form = {}, .exportsAllowed = true, .readAhead = sized});
      calls[sized] = std::move(observer.calls);
      records[sized] = store.RecordCount();
    }
    const std::string what = merging ? "merging" : "not merging";
    // Finds the first character where the two call logs differ, so a failure shows the spot.
    const auto differ = std::mismatch(calls[0].begin(), calls[0].end(), calls[1].begin(), calls[1].end()).first;
    const auto at = static_cast<std::size_t>(differ - calls[0].begin());
    EXPECT_TRUE(calls[0] == calls[1]) << what << ": the calls differ from character " << at << ": "
                                      << calls[0].substr(at, 80) << " | " << calls[1].substr(at, 80);
    EXPECT_EQ(records[0], records[1]) << what;
    EXPECT_EQ(summaries[0].frames, summaries[1].frames) << what;
    EXPECT_EQ(summaries[0].mergedDuplicates, summaries[1].mergedDuplicates) << what;
    // Both runs must read every byte of the log.
    EXPECT_EQ(summaries[0].bytes, log.size()) << what;
    EXPECT_EQ(summaries[1].bytes, log.size()) << what;
    EXPECT_EQ(summaries[1].cutOffFrames, 1u) << what;
    if (merging) {
      // With merging on, most of the later copies merge; more than 1500 of them.
      EXPECT_GT(summaries[1].mergedDuplicates, 1500u);
    }
  }
}

// An output that fails at a record, as one whose disk filled up does.
class FailingOutput : public DecodeObserver {
 public:
  DecodeEvents Wants() const override { return {DecodeEvent::RecordAccepted}; }
  void OnRecordAccepted(const TelemetryRecord& /*record*/, std::int64_t number) override {
    // Throws when the third record is accepted; the store already holds that record by then.
    if (number == 3) throw std::runtime_error("No space left on device");
  }
};

TEST(DecodeFromASource, ADecoderThatFailsEndsTheInputWithItsReason) {
  const Bytes log = ManyBatchLog();  // more batches than the reading thread may fill ahead
  for (const bool sized : {false, true}) {
    Records records;
    FailingOutput output;
    LogDecoder decoder(records, &output);
    ScriptedSource source(std::vector<ReadResult>(log.size() / 5000 + 1, ReadResult::Bytes(5000)), log, sized);
    const std::atomic<bool> stop{false};
    // The exception's text becomes the summary's error.
    const FileSummary summary = DecodeSource(decoder, source, "failing.kss", stop, SourceReading{.form = {}, .exportsAllowed = true, .readAhead = sized});  // returns: the reader stopped
    EXPECT_EQ(summary.error, "No space left on device") << sized;
    EXPECT_EQ(summary.path, "failing.kss") << sized;
    EXPECT_EQ(records.RecordCount(), 3) << sized;
    // The decode stops early, so not every byte of the log is read.
    EXPECT_LT(summary.bytes, log.size()) << sized;
  }
}

TEST(DecodeFromASource, SummaryCountsWhatTheDeframerDropped) {
  Records records;
  LogDecoder decoder(records);
  InputFeed feed(decoder, "noisy.kss", InputForm::Kiss);
  // Three bytes come before any FEND and are dropped by the deframer.
  feed.Feed(Bytes{0x01, 0x02, 0x03});
  feed.Feed(Kiss(DataFrame()));
  // A FESC followed by 0x41 is not a valid escape, so it counts as broken.
  feed.Feed(Bytes{kFend, 0x09, kFesc, 0x41, kFend});
  const FileSummary summary = feed.End();
  EXPECT_EQ(summary.bytesBeforeFirstFend, 3u);
  EXPECT_EQ(summary.brokenEscapes, 1u);
  EXPECT_EQ(summary.records, 1u);
  // The counts belong to one input.
  InputFeed clean(decoder, "clean.kss", InputForm::Kiss);
  clean.Feed(Kiss(DataFrame()));
  // A new input starts its counts at zero.
  EXPECT_EQ(clean.End().bytesBeforeFirstFend, 0u);
}

TEST(DecodeFileTest, StopIsHeardWhileASilentWriterHoldsTheInputOpen) {
  const auto fifo = std::filesystem::temp_directory_path() / ("corvane_fifo_" + std::to_string(::getpid()));
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // O_RDWR opens the FIFO without waiting for a reader, and it keeps a writer attached, so reads
  // wait instead of seeing end of file.
  const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);  // a writer that never writes
  ASSERT_GE(writer, 0);
  const Bytes frame = Kiss(DataFrame());
  // One frame is written before the decode starts and is the only data that will ever arrive.
  ASSERT_EQ(::write(writer, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));

  Records records;
  LogDecoder decoder(records);
  FileSummary summary;
  std::atomic<bool> stop{false};
  std::thread decode([&] { summary = DecodeFile(decoder, fifo.string(), &stop); });
  while (records.RecordCount() == 0) std::this_thread::yield();
  stop = true;
  decode.join();  // hangs here if the scan blocks in a read
  ::close(writer);
  std::filesystem::remove(fifo);
  // A stop ends the input as stopped, not as an error.
  EXPECT_TRUE(summary.stopped);
  EXPECT_TRUE(summary.ok());
  EXPECT_EQ(records.RecordCount(), 1);
}

}  // namespace
}  // namespace corvane
