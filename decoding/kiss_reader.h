// KISS deframer.
//
// Every FEND ends the frame being collected and opens the next; FENDs with
// nothing between them make no frame, and bytes before the first FEND are
// dropped. The escape state starts fresh at every FEND. A frame keeps its
// first kFrameCapacity positions, which is all the decoder reads; longer
// frames are counted in full, their later positions hashed, so that frames
// can be compared whole, and also handed on in full (up to
// kWholeFrameLimit) for a recording of the station's stream.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "byte_readers.h"
#include "kiss_scan.h"

namespace corvane {

inline constexpr std::uint8_t kFend = 0xC0;   // frame delimiter
inline constexpr std::uint8_t kFesc = 0xDB;   // frame escape
inline constexpr std::uint8_t kTfend = 0xDC;  // after FESC: the data byte FEND
inline constexpr std::uint8_t kTfesc = 0xDD;  // after FESC: the data byte FESC

// The most positions of a frame longer than kFrameCapacity handed on in
// `Frame::whole`: far beyond any TNC's frame, yet a stream without a FEND
// for hours cannot take the memory.
inline constexpr std::size_t kWholeFrameLimit = std::size_t{1} << 20;

// One unescaped frame as handed on. Position 1 is the KISS command byte,
// positions 2 to length-1 the content; position `length` holds the closing
// FEND of a complete frame. `bytes` are the positions the frame stored: at
// most kFrameCapacity, and for a frame cut off by the end of the input the
// last position holds no byte and is not stored.
struct Frame {
  FrameBytes bytes;
  std::int64_t length = 0;  // FrameLength
  bool cutOff = false;      // the input ended while the frame was collected
  std::uint64_t offset = 0;  // where its opening FEND lies in the input, from 0
  // Of a frame longer than kFrameCapacity: its positions as `bytes` has
  // them, but all of them (at most kWholeFrameLimit); empty otherwise.
  FrameBytes whole{};
  // A hash of the positions past kFrameCapacity, 0 when there are none (see
  // HashBeyondCapacity). With `length` it tells apart frames that store the
  // same positions.
  std::uint64_t beyondHash = 0;
  // DuplicateMerger::FrameHash of the frame when whoever handed it on has
  // hashed it already (a reading thread, ahead of the decoder); 0 when not.
  std::uint64_t wholeHash = 0;
};

// Continues `hash` over the bytes of positions past kFrameCapacity, in their
// order; a frame's hash starts at 0. FNV-1a: such frames are rare, and a
// byte at a time lets the deframer hash what its scan passes over.
inline std::uint64_t HashBeyondCapacity(std::uint64_t hash, const std::uint8_t* p, const std::uint8_t* end) {
  for (; p != end; ++p) hash = (hash ^ *p) * 0x100000001B3u;
  return hash;
}

class FrameHandler {
 public:
  virtual ~FrameHandler() = default;
  virtual void OnFrame(const Frame& frame) = 0;
};

// What the reader passed over rather than handing on as frame content.
struct KissDrops {
  std::uint64_t bytesBeforeFirstFend = 0;
  std::uint64_t brokenEscapes = 0;  // FESC followed by neither TFEND nor TFESC
};

class KissReader {
 public:
  enum class State {
    HuntingFirstFend,  // nothing before the input's first FEND belongs to a frame
    InFrame,           // collecting a frame's bytes
    AfterFesc,         // the previous byte was FESC
  };

  // Forget any frame in progress and the drop counts, as at the start of a file.
  void Reset();
  // Deframes the next stretch of input; complete frames go to the handler.
  void Feed(std::span<const std::uint8_t> input, FrameHandler& handler);
  // The input has ended: a frame still being collected is handed on cut off.
  void Finish(FrameHandler& handler);
  // The connection carrying the input was lost: a frame being collected is
  // dropped, and the next bytes are hunted for a FEND as at the start.
  void Discard();

  State CurrentState() const { return state_; }
  const KissDrops& Drops() const { return drops_; }

  // Frame content is scanned the fastest way the processor runs unless told
  // otherwise (tests and benchmarks compare the ways); false, and no change,
  // when the processor cannot run the path.
  bool UseScanPath(KissScanPath path);
  KissScanPath ScanPath() const { return scanPath_; }

 private:
  void Store(std::uint8_t byte) {
    if (content_ < kFrameCapacity) [[likely]] buffer_[content_] = byte;
    else StoreBeyondCapacity(byte);
    ++content_;
  }
  // Out of line: few frames are longer than the capacity.
  void StoreBeyondCapacity(std::uint8_t byte);
  // Keeps `count` positions of a long frame from `first` (0-based) on, given
  // as the bytes that fill them, past the first kFrameCapacity.
  void KeepBeyondCapacity(const std::uint8_t* bytes, std::uint64_t first, std::uint64_t count);
  FrameBytes Whole() const { return whole_.empty() ? FrameBytes() : FrameBytes(whole_); }
  void EmitComplete(FrameHandler& handler);

  std::array<std::uint8_t, kFrameCapacity + kScanSlack> buffer_{};
  std::vector<std::uint8_t> whole_;  // of a frame past kFrameCapacity: all its positions so far
  std::uint64_t content_ = 0;  // bytes collected since the opening FEND
  std::uint64_t beyondHash_ = 0;  // of the bytes collected past kFrameCapacity
  std::uint64_t fed_ = 0;         // input bytes fed before the current stretch
  std::uint64_t frameOffset_ = 0; // input offset of the opening FEND
  State state_ = State::HuntingFirstFend;
  KissDrops drops_;
  KissScanPath scanPath_ = FastestKissScanPath();
  KissScanFunction scan_ = KissScanFunctionOf(scanPath_);
};

}  // namespace corvane
