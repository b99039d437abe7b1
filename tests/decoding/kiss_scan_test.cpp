// Every way of scanning frame content deframes exactly like a plain
// byte-at-a-time reader, whatever the input and however it is cut into reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <random>
#include <sstream>
#include <vector>

#include "kiss_count_reader.h"
#include "kiss_reader.h"
#include "kiss_scan.h"

namespace corvane {

// Test names and messages name the path.
void PrintTo(KissScanPath path, std::ostream* out) { *out << KissScanPathName(path); }

namespace {

using Bytes = std::vector<std::uint8_t>;
using State = KissReader::State;

// What a reader did: its frames, and its state and drops after each step.
struct Event {
  Bytes bytes;
  std::int64_t length = 0;
  bool cutOff = false;
  State state = State::HuntingFirstFend;
  KissDrops drops;
  Bytes whole{};  // all positions of a frame past the capacity
  std::uint64_t beyondHash = 0;
  bool operator==(const Event& o) const {
    return bytes == o.bytes && whole == o.whole && length == o.length && cutOff == o.cutOff &&
           beyondHash == o.beyondHash && state == o.state &&
           drops.bytesBeforeFirstFend == o.drops.bytesBeforeFirstFend && drops.brokenEscapes == o.drops.brokenEscapes;
  }
};

std::ostream& operator<<(std::ostream& out, const Event& e) {
  out << "{" << e.bytes.size() << " bytes (" << e.whole.size() << " in whole), length " << e.length
      << (e.cutOff ? " cut" : "") << ", hash past 512 " << std::hex << e.beyondHash << std::dec << ", state "
      << static_cast<int>(e.state) << ", drops " << e.drops.bytesBeforeFirstFend << "/" << e.drops.brokenEscapes
      << "}";
  return out;
}

// Where two runs part, or "" when they agree.
std::string FirstDifference(const std::vector<Event>& got, const std::vector<Event>& want) {
  for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
    if (i < got.size() && i < want.size() && got[i] == want[i]) continue;
    std::ostringstream out;
    out << "event " << i << ": got ";
    if (i < got.size()) out << got[i]; else out << "nothing";
    out << ", want ";
    if (i < want.size()) out << want[i]; else out << "nothing";
    if (i < got.size() && i < want.size()) {
      const auto [g, w] = std::mismatch(got[i].bytes.begin(), got[i].bytes.end(), want[i].bytes.begin(), want[i].bytes.end());
      if (g != got[i].bytes.end() && w != want[i].bytes.end())
        out << "; bytes differ from position " << (g - got[i].bytes.begin()) + 1;
      const auto [gw, ww] = std::mismatch(got[i].whole.begin(), got[i].whole.end(), want[i].whole.begin(), want[i].whole.end());
      if (gw != got[i].whole.end() && ww != want[i].whole.end())
        out << "; whole frames differ from position " << (gw - got[i].whole.begin()) + 1;
    }
    return out.str();
  }
  return "";
}

class Recorder : public FrameHandler {
 public:
  void OnFrame(const Frame& frame) override {
    events.push_back({Bytes(frame.bytes.begin(), frame.bytes.end()), frame.length, frame.cutOff, {}, {},
                      Bytes(frame.whole.begin(), frame.whole.end()), frame.beyondHash});
  }
  void Step(State state, const KissDrops& drops) { events.push_back({{}, -1, false, state, drops}); }
  std::vector<Event> events;
};

// The deframer's rules one byte at a time, with no scanning ahead; the
// positions past the capacity are kept to be hashed when the frame ends.
class ReferenceDeframer {
 public:
  void Feed(std::span<const std::uint8_t> input, Recorder& out) {
    for (const std::uint8_t byte : input) {
      if (state_ == State::HuntingFirstFend) {
        if (byte == kFend) Open();
        else ++drops_.bytesBeforeFirstFend;
      } else if (byte == kFend) {
        if (state_ == State::AfterFesc) ++drops_.brokenEscapes;
        if (content_ > 0) {
          Store(kFend);
          out.events.push_back({frame_, static_cast<std::int64_t>(content_), false, {}, {}, Whole(), BeyondHash()});
        }
        Open();
      } else if (state_ == State::AfterFesc) {
        state_ = State::InFrame;
        if (byte != kTfend && byte != kTfesc) ++drops_.brokenEscapes;
        Store(byte == kTfend ? kFend : byte == kTfesc ? kFesc : byte);
      } else if (byte == kFesc) {
        state_ = State::AfterFesc;
      } else {
        Store(byte);
      }
    }
  }
  void Finish(Recorder& out) {
    if (state_ != State::HuntingFirstFend && content_ > 0)
      out.events.push_back({frame_, static_cast<std::int64_t>(content_ + 1), true, {}, {}, Whole(), BeyondHash()});
    Discard();
  }
  void Discard() { state_ = State::HuntingFirstFend; }
  void Reset() {
    Discard();
    drops_ = {};
  }
  State CurrentState() const { return state_; }
  const KissDrops& Drops() const { return drops_; }

 private:
  void Open() {
    state_ = State::InFrame;
    content_ = 0;
    frame_.clear();
    all_.clear();
    beyond_.clear();
  }
  void Store(std::uint8_t byte) {
    if (content_++ < kFrameCapacity) frame_.push_back(byte);
    else beyond_.push_back(byte);
    if (all_.size() < kWholeFrameLimit) all_.push_back(byte);
  }
  Bytes Whole() const { return content_ > kFrameCapacity ? all_ : Bytes(); }
  std::uint64_t BeyondHash() const { return HashBeyondCapacity(0, beyond_.data(), beyond_.data() + beyond_.size()); }
  State state_ = State::HuntingFirstFend;
  KissDrops drops_;
  std::uint64_t content_ = 0;
  Bytes frame_;
  Bytes all_;  // every position, up to kWholeFrameLimit
  Bytes beyond_;
};

// One input cut into reads by a piece-size rule, with a Discard or Reset
// now and then when `interrupts` is set, and Finish at the end.
template <typename Deframer>
std::vector<Event> Deframe(Deframer& deframer, const Bytes& input, const std::vector<std::size_t>& pieces,
                       bool interrupts) {
  Recorder out;
  std::size_t at = 0;
  for (std::size_t i = 0; at < input.size(); ++i) {
    const std::size_t n = std::min(pieces[i % pieces.size()], input.size() - at);
    deframer.Feed(std::span(input).subspan(at, n), out);
    at += n;
    if (interrupts && i % 7 == 3) deframer.Discard();
    if (interrupts && i % 23 == 11) deframer.Reset();
    out.Step(deframer.CurrentState(), deframer.Drops());
  }
  deframer.Finish(out);
  out.Step(deframer.CurrentState(), deframer.Drops());
  return out.events;
}

// Random bytes where `specialShare` of them are FEND, FESC, TFEND or TFESC
// (FEND rarer the longer the frames should be).
Bytes RandomInput(std::mt19937& rng, std::size_t size, double specialShare, double fendShareOfSpecials) {
  std::uniform_real_distribution<double> unit(0, 1);
  std::uniform_int_distribution<int> anyByte(0, 255);
  Bytes input(size);
  for (auto& b : input) {
    if (unit(rng) < specialShare) {
      const double kind = unit(rng);
      const double rest = (1 - fendShareOfSpecials) / 3;
      b = kind < fendShareOfSpecials          ? kFend
          : kind < fendShareOfSpecials + rest ? kFesc
          : kind < fendShareOfSpecials + 2 * rest ? kTfend
                                                   : kTfesc;
    } else {
      b = static_cast<std::uint8_t>(anyByte(rng));
    }
  }
  return input;
}

Bytes Repeat(std::uint8_t byte, std::size_t n) { return Bytes(n, byte); }

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Inputs that go for the edges: runs of specials, escapes at every offset of
// a block and at the frame's capacity, frames just below, at and above it.
std::vector<std::pair<const char*, Bytes>> Inputs() {
  std::mt19937 rng(20261213);
  const Bytes plain = RandomInput(rng, 3000, 0, 0);  // may hold specials by chance: fine
  Bytes noSpecials;
  for (const std::uint8_t b : plain)
    if (b != kFend && b != kFesc) noSpecials.push_back(b);
  const auto stretch = [&](std::size_t n) { return Bytes(noSpecials.begin(), noSpecials.begin() + n); };
  Bytes escapesEverywhere{kFend};
  for (std::size_t gap = 0; gap < 70; ++gap) {
    const Bytes s = stretch(gap);
    escapesEverywhere.insert(escapesEverywhere.end(), s.begin(), s.end());
    escapesEverywhere.push_back(kFesc);
    escapesEverywhere.push_back(gap % 3 == 0 ? kTfend : gap % 3 == 1 ? kTfesc : 0x41);
  }
  escapesEverywhere.push_back(kFend);
  Bytes aroundCapacity;
  for (std::size_t n = kFrameCapacity - 40; n <= kFrameCapacity + 40; ++n)
    aroundCapacity = Join({aroundCapacity, {kFend}, stretch(n - 2), {kFesc, kTfend}, stretch(3), {kFend}});
  return {
      {"mostly specials", RandomInput(rng, 20000, 0.6, 0.3)},
      {"telemetry-like", RandomInput(rng, 60000, 0.012, 0.25)},
      {"long frames", RandomInput(rng, 60000, 0.004, 0.1)},
      {"no FEND at all", noSpecials},
      {"data before the first FEND", Join({stretch(100), {kFesc, kTfend}, stretch(50), {kFend}, stretch(40)})},
      {"runs of FEND and FESC",
       Join({Repeat(kFend, 100), stretch(37), Repeat(kFesc, 101), stretch(64), Repeat(kFend, 3), Repeat(kFesc, 64),
             {kFend}, stretch(33), Repeat(kFesc, 2), Repeat(kFend, 2)})},
      {"escapes at every offset", escapesEverywhere},
      {"frames around the capacity", aroundCapacity},
      {"long frame, specials past the capacity",
       Join({{kFend}, stretch(600), {kFesc, kTfesc}, stretch(700), {kFesc, 0x00, kFend}, stretch(10), {kFend}})},
      {"ends in an escape", Join({{kFend}, stretch(90), {kFesc}})},
  };
}

std::vector<std::vector<std::size_t>> PieceRules() {
  std::vector<std::vector<std::size_t>> rules;
  for (std::size_t size = 1; size <= 64; ++size) rules.push_back({size});
  rules.push_back({4096});
  rules.push_back({1u << 20});
  rules.push_back({1, 31, 2, 33, 17, 500, 3, 64, 15, 1000});
  return rules;
}

class ScanPaths : public ::testing::TestWithParam<KissScanPath> {
 protected:
  // A reader on the path under test; a path this processor cannot run is
  // reported as skipped, with the reason, never passed unseen.
  bool ReaderOnPath(KissReader& reader) {
    if (!reader.UseScanPath(GetParam())) return false;
    std::cout << "[ scan path ] " << KissScanPathName(reader.ScanPath()) << " ran\n";
    return true;
  }
};

TEST_P(ScanPaths, DeframeLikeTheByteAtATimeReader) {
  KissReader reader;
  if (!ReaderOnPath(reader))
    GTEST_SKIP() << "this processor cannot run the " << KissScanPathName(GetParam()) << " path";
  for (const auto& [what, input] : Inputs()) {
    for (const auto& pieces : PieceRules()) {
      for (const bool interrupts : {false, true}) {
        ReferenceDeframer reference;
        reader.Reset();
        const auto expected = Deframe(reference, input, pieces, interrupts);
        const auto got = Deframe(reader, input, pieces, interrupts);
        ASSERT_EQ(FirstDifference(got, expected), "") << what << ", first piece " << pieces[0] << (interrupts ? ", interrupted" : "");
      }
    }
  }
}

TEST_P(ScanPaths, FramesAreNotLimitedByTheInputsAlignment) {
  KissReader reader;
  if (!ReaderOnPath(reader))
    GTEST_SKIP() << "this processor cannot run the " << KissScanPathName(GetParam()) << " path";
  // The same frames read from every offset of a buffer and an input that
  // ends exactly where it is allocated, so a read past it would be caught
  // by the sanitizer run.
  std::mt19937 rng(7);
  const Bytes frames = RandomInput(rng, 5000, 0.01, 0.3);
  for (std::size_t offset = 0; offset < 64; ++offset) {
    Bytes shifted(offset, 0x55);
    shifted.insert(shifted.end(), frames.begin(), frames.end());
    const auto tail = std::span(shifted).subspan(offset);
    ReferenceDeframer reference;
    Recorder want, got;
    reference.Feed(tail, want);
    reference.Finish(want);
    reader.Reset();
    reader.Feed(tail, got);
    reader.Finish(got);
    ASSERT_EQ(FirstDifference(got.events, want.events), "") << "offset " << offset;
  }
}

// An input cut into reads by a piece-size rule, then Finish; the drops
// close the events.
template <typename Deframer>
std::vector<Event> DeframeInPieces(Deframer& deframer, const Bytes& input, const std::vector<std::size_t>& pieces) {
  Recorder out;
  for (std::size_t i = 0, at = 0; at < input.size(); ++i) {
    const std::size_t n = std::min(pieces[i % pieces.size()], input.size() - at);
    deframer.Feed(std::span(input).subspan(at, n), out);
    at += n;
  }
  deframer.Finish(out);
  out.events.push_back({{}, -1, false, State::HuntingFirstFend, deframer.Drops()});
  return out.events;
}

// The frames as a reader keeping only their first positions hands them on.
std::vector<Event> FirstPositions(std::vector<Event> events, std::size_t kept) {
  for (Event& e : events) {
    if (e.bytes.size() > kept) e.bytes.resize(kept);
    e.whole.clear();
    e.beyondHash = 0;
  }
  return events;
}

TEST_P(ScanPaths, CountReaderHandsOnTheFramesFirstPositions) {
  if (!ProcessorRuns(GetParam()))
    GTEST_SKIP() << "this processor cannot run the " << KissScanPathName(GetParam()) << " path";
  for (const std::size_t kept : {std::size_t{1}, std::size_t{15}, KissCountReader::kMostKeptPositions}) {
    for (const auto& [what, input] : Inputs()) {
      for (const auto& pieces : PieceRules()) {
        ReferenceDeframer reference;
        const auto expected = FirstPositions(DeframeInPieces(reference, input, pieces), kept);
        KissCountReader reader(kept);
        ASSERT_TRUE(reader.UseScanPath(GetParam()));
        const auto got = DeframeInPieces(reader, input, pieces);
        ASSERT_EQ(FirstDifference(got, expected), "") << what << ", first piece " << pieces[0] << ", " << kept << " kept";
      }
    }
  }
}

std::vector<KissScanPath> Built() {
  const auto paths = BuiltKissScanPaths();
  return {paths.begin(), paths.end()};
}

INSTANTIATE_TEST_SUITE_P(KissScan, ScanPaths, ::testing::ValuesIn(Built()),
                         [](const auto& path) { return std::string(KissScanPathName(path.param)); });

TEST(KissScan, ReaderStartsOnTheFastestPathTheProcessorRuns) {
  const KissReader reader;
  EXPECT_EQ(reader.ScanPath(), FastestKissScanPath());
  EXPECT_TRUE(ProcessorRuns(reader.ScanPath()));
  for (const KissScanPath path : BuiltKissScanPaths()) {
    if (ProcessorRuns(path)) {
      EXPECT_GE(static_cast<int>(reader.ScanPath()), static_cast<int>(path)) << "a faster path runs";
    }
  }
  std::cout << "[ scan path ] readers use " << KissScanPathName(reader.ScanPath()) << "\n";
}

}  // namespace
}  // namespace corvane
