/*
 * Checks the KISS deframer. A reader is fed bytes in pieces and hands each finished frame to a
 * FrameHandler, here one that copies the kept bytes, the length and whether the input ended inside
 * the frame. Cases cover escapes, shared and doubled FENDs, noise before the first FEND, cut-off
 * frames and frames longer than what is kept. Each runs at several piece sizes, so the result must
 * not depend on where reads split. Further tests check the drop counters, the state after each
 * step, and how Discard, Reset and Finish end a pending frame or escape.
 */
#include "kiss_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_frames.h"

namespace corvane {
namespace {

using test::Bytes;

// Holds its own copy of each frame's bytes so results can be compared after the reader has moved
// on. The defaulted == compares all three fields.
struct Collected {
  Bytes bytes;
  std::int64_t length;
  bool cutOff;
  bool operator==(const Collected&) const = default;
};

// Prints the bytes in hex so a failed comparison shows which frame differed. std::dec restores
// decimal for the length.
std::ostream& operator<<(std::ostream& out, const Collected& c) {
  out << "{";
  for (const auto b : c.bytes) out << std::hex << int{b} << ' ';
  return out << std::dec << "len " << c.length << (c.cutOff ? " cut" : "") << "}";
}

class Collector : public FrameHandler {
 public:
  void OnFrame(const Frame& frame) override {
    frames.push_back({Bytes(frame.bytes.begin(), frame.bytes.end()), frame.length, frame.cutOff});
  }
  std::vector<Collected> frames;
};

// Feeds the input in pieces of every size, so frames split across reads are covered.
std::vector<Collected> Deframe(const Bytes& input, std::size_t piece) {
  KissReader reader;
  Collector collector;
  // The last piece is shortened to what remains, so a piece size of 1000 feeds these short inputs
  // in one read.
  for (std::size_t at = 0; at < input.size(); at += piece)
    reader.Feed(std::span(input).subspan(at, std::min(piece, input.size() - at)), collector);
  // Finish delivers a frame still open at the end of the input, marked cut off.
  reader.Finish(collector);
  return collector.frames;
}

constexpr std::uint8_t F = kFend, E = kFesc, TF = kTfend, TE = kTfesc;

TEST(KissReader, FramesAndEscapes) {
  struct Case {
    const char* what;
    Bytes input;
    std::vector<Collected> frames;
  };
  // Each delivered frame ends with a FEND, and its length counts it, so two content bytes give
  // length 3. A frame cut off by the end has no FEND, but its length still counts one, so three
  // content bytes give 4.
  const Case cases[] = {
      {"empty input", {}, {}},
      {"one frame", {F, 0x00, 0x41, F}, {{{0x00, 0x41, F}, 3, false}}},
      {"escapes", {F, 0x00, 0x41, E, TF, 0x42, F}, {{{0x00, 0x41, F, 0x42, F}, 5, false}}},
      {"both escapes", {F, 0x00, E, TF, E, TE, F}, {{{0x00, F, E, F}, 4, false}}},
      {"transposed bytes without escape are data", {F, TF, TE, F}, {{{TF, TE, F}, 3, false}}},
      {"two frames with their own FENDs", {F, 1, F, F, 2, F}, {{{1, F}, 2, false}, {{2, F}, 2, false}}},
      {"two frames sharing a FEND", {F, 1, F, 2, F}, {{{1, F}, 2, false}, {{2, F}, 2, false}}},
      {"stray bytes before the first FEND", {0x55, 0x66, F, 1, F, F, 2, F}, {{{1, F}, 2, false}, {{2, F}, 2, false}}},
      {"doubled opening FEND", {F, F, 0x00, 0x41, F}, {{{0x00, 0x41, F}, 3, false}}},
      {"cut off by the end", {F, 1, F, F, 0x09, 0x31, 0x32}, {{{1, F}, 2, false}, {{0x09, 0x31, 0x32}, 4, true}}},
      {"last byte opens nothing", {F, 1, F, F}, {{{1, F}, 2, false}}},
      {"FENDs only", {F, F, F}, {}},
      {"broken escape: the byte is data", {F, 0x00, E, 0x41, 0x42, F, F, 0x00, TF, 0x43, F},
       {{{0x00, 0x41, 0x42, F}, 4, false}, {{0x00, TF, 0x43, F}, 4, false}}},
      {"escaped escape", {F, E, E, 7, F}, {{{E, 7, F}, 3, false}}},
      {"escape before the closing FEND is dropped", {F, 1, E, F, F, TF, F}, {{{1, F}, 2, false}, {{TF, F}, 2, false}}},
      {"escape alone makes no frame", {F, E, F}, {}},
      {"escape at the end", {F, 1, E}, {{{1}, 2, true}}},
  };
  for (const Case& c : cases) {
    // Pieces of 1 and 3 put read boundaries inside escapes and between FENDs, and 1000 puts none.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
      EXPECT_EQ(Deframe(c.input, piece), c.frames) << c.what << ", pieces of " << piece;
    }
  }
}

TEST(KissReader, CountsWhatItDropsWhateverThePieces) {
  struct Case {
    const char* what;
    Bytes input;
    std::uint64_t beforeFirstFend;
    std::uint64_t brokenEscapes;
  };
  // Only bytes before the first FEND count as noise, a FESC among them included. An escape counts
  // as broken when it is followed by a FEND or by anything other than TFEND or TFESC.
  const Case cases[] = {
      {"clean frames", {F, 1, E, TF, F, 2, E, TE, F}, 0, 0},
      {"noise before the first FEND only", {0x55, E, 0x66, F, 1, F, 0x77, F}, 3, 0},
      {"no FEND at all", {1, 2, 3}, 3, 0},
      {"escape of an ordinary byte and of FESC", {F, E, 0x41, E, E, F}, 0, 2},
      {"escape cut by a FEND", {F, 1, E, F, 2, F}, 0, 1},
  };
  for (const Case& c : cases) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{1000}}) {
      KissReader reader;
      Collector collector;
      for (std::size_t at = 0; at < c.input.size(); at += piece)
        reader.Feed(std::span(c.input).subspan(at, std::min(piece, c.input.size() - at)), collector);
      reader.Finish(collector);
      EXPECT_EQ(reader.Drops().bytesBeforeFirstFend, c.beforeFirstFend) << c.what << ", pieces of " << piece;
      EXPECT_EQ(reader.Drops().brokenEscapes, c.brokenEscapes) << c.what << ", pieces of " << piece;
    }
  }
}

TEST(KissReader, StatesFollowTheBytes) {
  KissReader reader;
  Collector collector;
  using State = KissReader::State;
  EXPECT_EQ(reader.CurrentState(), State::HuntingFirstFend);
  // A FESC holds the reader in AfterFesc until the next byte. A FEND that closes a frame opens the
  // next one at once, so the reader stays InFrame.
  const std::pair<Bytes, State> steps[] = {
      {{0x41}, State::HuntingFirstFend}, {{F}, State::InFrame}, {{0x00, E}, State::AfterFesc},
      {{TF}, State::InFrame},            {{F}, State::InFrame},
  };
  for (const auto& [bytes, state] : steps) {
    reader.Feed(bytes, collector);
    EXPECT_EQ(reader.CurrentState(), state);
  }
  // A lost connection drops the frame being collected: the next bytes are
  // noise until a FEND.
  reader.Feed(Bytes{0x00, 0x42}, collector);
  // Discard drops the two pending bytes. 0x43 is then noise, added to the 0x41 from the start,
  // which gives 2.
  reader.Discard();
  reader.Feed(Bytes{0x43, F, 0x00, 0x44, F}, collector);
  ASSERT_EQ(collector.frames.size(), 2u);
  EXPECT_EQ(collector.frames[1].bytes, (Bytes{0x00, 0x44, F}));
  EXPECT_EQ(reader.Drops().bytesBeforeFirstFend, 2u);
}

TEST(KissReader, LongFrameKeepsItsFirst512Positions) {
  Bytes input{F, 0x00};
  // i % 0xC0 keeps every value below 0xC0, so no data byte is a FEND or FESC.
  for (int i = 0; i < 600; ++i) input.push_back(static_cast<std::uint8_t>(i % 0xC0));
  input.push_back(F);
  const auto frames = Deframe(input, 4096);
  ASSERT_EQ(frames.size(), 1u);
  // 602 counts the command byte, the 600 data bytes and the closing FEND, although only 512
  // positions are kept.
  EXPECT_EQ(frames[0].length, 602);
  ASSERT_EQ(frames[0].bytes.size(), 512u);
  // The command byte comes first, so the 512th position holds data byte 510.
  EXPECT_EQ(frames[0].bytes[511], 510 % 0xC0);
  EXPECT_FALSE(frames[0].cutOff);
}

// A frame longer than a recording would ever meet keeps kWholeFrameLimit
// positions in full, and the next frame starts afresh.
TEST(KissReader, WholeLongFrameStopsAtItsLimit) {
  Bytes input{F, 0x00};
  // The content is the command byte and 0x41 bytes up to kWholeFrameLimit + 99, plus one escaped
  // FEND. That makes kWholeFrameLimit + 100 positions, with a length one more.
  input.resize(kWholeFrameLimit + 100, 0x41);
  input.insert(input.end(), {E, TF, F, 0x00, 0x42, F});
  KissReader reader;
  struct Whole : FrameHandler {
    void OnFrame(const Frame& frame) override { sizes.push_back({frame.whole.size(), frame.length}); }
    std::vector<std::pair<std::size_t, std::int64_t>> sizes;
  } handler;
  reader.Feed(input, handler);
  ASSERT_EQ(handler.sizes.size(), 2u);
  EXPECT_EQ(handler.sizes[0], (std::pair{kWholeFrameLimit, static_cast<std::int64_t>(kWholeFrameLimit) + 101}));
  // The three-byte second frame carries no whole copy.
  EXPECT_EQ(handler.sizes[1], (std::pair{std::size_t{0}, std::int64_t{3}}));
}

TEST(KissReader, ShortFrameAfterLongOneCarriesNoStaleBytes) {
  // The 300-byte frame is read first, so the short frame after it must come out with only its own
  // three bytes.
  Bytes input = test::Kiss(Bytes(300, 0x11));
  input.insert(input.end(), {F, 0x00, 0x22, F});
  const auto frames = Deframe(input, 4096);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1].bytes, (Bytes{0x00, 0x22, F}));
}

TEST(KissReader, ResetForgetsAPendingEscapeAndFrame) {
  KissReader reader;
  Collector collector;
  const Bytes first{F, 0x00, E};
  reader.Feed(first, collector);
  // Reset forgets the pending FESC and the open frame. The TF that follows is noise rather than an
  // escaped FEND, and the FEND after it opens a new frame.
  reader.Reset();
  const Bytes second{TF, F, 0x01, TF, F};
  reader.Feed(second, collector);
  reader.Finish(collector);
  ASSERT_EQ(collector.frames.size(), 1u);
  EXPECT_EQ(collector.frames[0].bytes, (Bytes{0x01, TF, F}));
}

}  // namespace
}  // namespace corvane
