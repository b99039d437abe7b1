// A KISS deframer for a handler that reads only a frame's first few
// positions and its length: the summary's count of a big log. It hands on
// the same frames, in the same order and with the same drops, as KissReader,
// but each with no more than its first `keptPositions` positions, and no
// whole frame or hash past the capacity.
//
// It looks at the input in words of 64 bytes marked by KissClassifyFunction:
// the escapes are told from the FESC bits with carries rather than a byte at
// a time, a frame's length follows from where its FENDs lie and how many
// bytes escapes took, and its first positions are read where they lie in the
// input unless an escape comes among them. Frame content is neither copied
// nor visited a byte at a time.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "kiss_reader.h"
#include "kiss_scan.h"

namespace corvane {

class KissCountReader {
 public:
  // The most positions a frame can be handed on with.
  static constexpr std::size_t kMostKeptPositions = 16;

  // `keptPositions`: 1 to kMostKeptPositions.
  explicit KissCountReader(std::size_t keptPositions);

  // Deframes the next stretch of input; complete frames go to the handler.
  void Feed(std::span<const std::uint8_t> input, FrameHandler& handler);
  // The input has ended: a frame still being collected is handed on cut off.
  void Finish(FrameHandler& handler);
  KissDrops Drops() const { return {bytesBeforeFirstFend_, walked_.brokenEscapes}; }

  // As KissReader::UseScanPath.
  bool UseScanPath(KissScanPath path);
  KissScanPath ScanPath() const { return scanPath_; }

 private:
  // The first positions of a frame, unescaped a byte at a time: for a frame
  // that goes on from an earlier input or holds an escape among them.
  struct Head {
    std::array<std::uint8_t, kMostKeptPositions> bytes{};
    std::size_t size = 0;
    bool afterFesc = false;
    // Takes the frame's bytes from [p, end) until it holds `wanted`
    // positions or takes the closing FEND.
    void Take(const std::uint8_t* p, const std::uint8_t* end, std::size_t wanted);
  };

  // Where the walk through the input stands. Offsets count input bytes
  // from 0; escaped bytes are counted from the input's first FEND on.
  struct Walked {
    std::uint64_t frameOffset = 0;  // of the frame's opening FEND
    std::uint64_t start = 0;        // of the frame's first byte
    std::uint64_t escaped = 0;      // bytes taken by escapes
    std::uint64_t escapedAtStart = 0;
    std::uint64_t escapeCarry = 0;  // 1 when the next byte follows an escaping FESC
    std::uint64_t brokenEscapes = 0;
  };

  // The words of [p, end), p being at or after the input's first FEND.
  void Walk(const std::uint8_t* p, const std::uint8_t* end, FrameHandler& handler);
  void WalkWords(const std::uint8_t* p, const std::uint8_t* end, FrameHandler& handler);
  void WalkWithBitInstructions(const std::uint8_t* p, const std::uint8_t* end, FrameHandler& handler);
  static bool ProcessorHasBitInstructions();
  void Word(Walked& at, const KissByteMasks& masks, const std::uint8_t* word, std::uint64_t validBits,
            FrameHandler& handler);
  // The frame closed by the FEND at `fend`, of `content` positions before
  // it, whose first byte is at offset `start`.
  void Emit(const std::uint8_t* fend, std::uint64_t content, std::uint64_t start, std::uint64_t frameOffset,
            FrameHandler& handler);

  std::size_t kept_;
  bool hunting_ = true;          // no FEND seen yet
  std::uint64_t fed_ = 0;        // input bytes fed before the current stretch
  const std::uint8_t* input_ = nullptr;  // the current stretch
  const std::uint8_t* inputEnd_ = nullptr;
  Walked walked_;
  Head head_;                      // of a frame begun in an earlier stretch
  std::uint64_t bytesBeforeFirstFend_ = 0;
  KissScanPath scanPath_ = FastestKissScanPath();
  KissClassifyFunction classify_ = KissClassifyFunctionOf(scanPath_);
  bool bitInstructions_ = ProcessorHasBitInstructions();
};

}  // namespace corvane
