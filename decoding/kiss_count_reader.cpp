#include "kiss_count_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define CORVANE_X86_BIT_INSTRUCTIONS 1
#endif

namespace corvane {

namespace {

// The bytes of a word that an escape takes: the byte after each escaping
// FESC. In a run of FESCs the first escapes the second, which is data, the
// third escapes the fourth, and so on. `carry` is 1 when the word's first
// byte follows an escaping FESC of the word before, and is set so for the
// next word. The sum clears every run that starts on an odd bit and keeps
// those that start on an even one; the escaped bytes of a run lie on odd
// bits after an even start and on even bits after an odd one. (The same
// arithmetic finds JSON's escaped characters.)
std::uint64_t EscapedBytes(std::uint64_t fesc, std::uint64_t& carry) {
  constexpr std::uint64_t kEvenBits = 0x5555555555555555u;
  fesc &= ~carry;  // a FESC escaped by the word before is data
  const std::uint64_t followsFesc = fesc << 1 | carry;
  const std::uint64_t oddRunStarts = fesc & ~kEvenBits & ~followsFesc;
  std::uint64_t evenRuns = 0;
  carry = __builtin_add_overflow(oddRunStarts, fesc, &evenRuns) ? 1 : 0;
  return (kEvenBits ^ (evenRuns << 1)) & followsFesc;
}

// Whether a FESC lies among the n (at most 16) bytes from p, which lie in
// an input ending at `end`.
bool HasFesc(const std::uint8_t* p, std::size_t n, const std::uint8_t* end) {
#if defined(__SSE2__)
  if (end - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto fescs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(kFesc)))));
    return (fescs & ((1u << n) - 1)) != 0;
  }
#endif
  return std::memchr(p, kFesc, n) != nullptr;
}

}  // namespace

KissCountReader::KissCountReader(std::size_t keptPositions)
    : kept_(std::clamp<std::size_t>(keptPositions, 1, kMostKeptPositions)) {}

bool KissCountReader::UseScanPath(KissScanPath path) {
  const KissClassifyFunction classify = KissClassifyFunctionOf(path);
  if (classify == nullptr) return false;
  classify_ = classify;
  scanPath_ = path;
  return true;
}

void KissCountReader::Head::Take(const std::uint8_t* p, const std::uint8_t* end, std::size_t wanted) {
  for (; p != end && size < wanted; ++p) {
    const std::uint8_t byte = *p;
    if (byte == kFend) {
      bytes[size++] = kFend;  // the closing FEND is the frame's last position
      return;
    }
    if (afterFesc) {
      afterFesc = false;
      bytes[size++] = byte == kTfend ? kFend : byte == kTfesc ? kFesc : byte;
    } else if (byte == kFesc) {
      afterFesc = true;
    } else {
      bytes[size++] = byte;
    }
  }
}

void KissCountReader::Emit(const std::uint8_t* fend, std::uint64_t content, std::uint64_t start,
                           std::uint64_t frameOffset, FrameHandler& handler) {
  const std::uint64_t length = content + 1;
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kept_, length));
  if (start >= fed_) {  // begun in this stretch
    const std::uint8_t* first = input_ + (start - fed_);
    if (!HasFesc(first, wanted, inputEnd_)) {  // its first positions are its first bytes
      handler.OnFrame(Frame{FrameBytes(first, wanted), static_cast<std::int64_t>(length), false, frameOffset});
      return;
    }
    head_ = {};
    head_.Take(first, fend + 1, wanted);
  } else {
    head_.Take(input_, fend + 1, wanted);
  }
  handler.OnFrame(Frame{FrameBytes(head_.bytes.data(), head_.size), static_cast<std::int64_t>(length), false,
                        frameOffset});
  head_ = {};
}

[[gnu::always_inline]] inline void KissCountReader::Word(Walked& at, const KissByteMasks& masks,
                                                          const std::uint8_t* word, std::uint64_t validBits,
                                                          FrameHandler& handler) {
  std::uint64_t escaped = EscapedBytes(masks.fesc, at.escapeCarry);
  if (validBits != ~std::uint64_t{0}) {  // the stretch's last word: an escape may take the next stretch's first byte
    at.escapeCarry = (escaped >> std::popcount(validBits)) & 1;
    escaped &= validBits;
  }
  at.brokenEscapes += static_cast<std::uint64_t>(std::popcount(escaped & ~masks.escapeCode));
  const std::uint64_t wordOffset = fed_ + static_cast<std::uint64_t>(word - input_);
  for (std::uint64_t fends = masks.fend; fends != 0; fends &= fends - 1) {
    const int bit = std::countr_zero(fends);
    const auto escapedUpTo = at.escaped + static_cast<std::uint64_t>(std::popcount(escaped & (~std::uint64_t{0} >> (63 - bit))));
    const std::uint64_t fendOffset = wordOffset + static_cast<std::uint64_t>(bit);
    const std::uint64_t content = fendOffset - at.start - (escapedUpTo - at.escapedAtStart);
    if (content > 0) Emit(word + bit, content, at.start, at.frameOffset, handler);
    at.frameOffset = fendOffset;  // the escape state starts fresh at every FEND
    at.start = fendOffset + 1;
    at.escapedAtStart = escapedUpTo;
  }
  at.escaped += static_cast<std::uint64_t>(std::popcount(escaped));
}

// The walk's state stays in a local, in registers, rather than in the
// reader, which the calls to the handler could change as far as the
// compiler knows.
[[gnu::always_inline]] inline void KissCountReader::WalkWords(const std::uint8_t* p, const std::uint8_t* end,
                                                               FrameHandler& handler) {
  constexpr std::size_t kWords = 64;  // 4 KiB of input a round: the masks stay in the L1 cache
  std::array<KissByteMasks, kWords> masks;
  Walked at = walked_;
  while (end - p >= 64) {
    const std::size_t words = std::min(kWords, static_cast<std::size_t>(end - p) / 64);
    classify_(p, std::span(masks).first(words));
    for (std::size_t w = 0; w < words; ++w) Word(at, masks[w], p + 64 * w, ~std::uint64_t{0}, handler);
    p += 64 * words;
  }
  if (p != end) {
    std::array<std::uint8_t, 64> tail{};  // zeros are none of the bytes marked
    const auto size = static_cast<std::size_t>(end - p);
    std::memcpy(tail.data(), p, size);
    classify_(tail.data(), std::span(masks).first(1));
    Word(at, masks[0], p, (std::uint64_t{1} << size) - 1, handler);
  }
  walked_ = at;
}

#if defined(CORVANE_X86_BIT_INSTRUCTIONS)
// The walk's bit counts and searches take one instruction each where the
// processor has them; the program is built for processors without.
__attribute__((target("popcnt,bmi"))) void KissCountReader::WalkWithBitInstructions(const std::uint8_t* p,
                                                                                     const std::uint8_t* end,
                                                                                     FrameHandler& handler) {
  WalkWords(p, end, handler);
}

bool KissCountReader::ProcessorHasBitInstructions() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi");
}
#else
void KissCountReader::WalkWithBitInstructions(const std::uint8_t* p, const std::uint8_t* end, FrameHandler& handler) {
  WalkWords(p, end, handler);
}

bool KissCountReader::ProcessorHasBitInstructions() { return false; }
#endif

void KissCountReader::Walk(const std::uint8_t* p, const std::uint8_t* end, FrameHandler& handler) {
  if (bitInstructions_) WalkWithBitInstructions(p, end, handler);
  else WalkWords(p, end, handler);
}

void KissCountReader::Feed(std::span<const std::uint8_t> input, FrameHandler& handler) {
  input_ = input.data();
  inputEnd_ = input_ + input.size();
  const std::uint8_t* p = input_;
  if (hunting_) {
    const auto* fend = static_cast<const std::uint8_t*>(std::memchr(p, kFend, input.size()));
    bytesBeforeFirstFend_ += static_cast<std::uint64_t>((fend ? fend : inputEnd_) - p);
    if (fend != nullptr) {
      hunting_ = false;
      p = fend;
      // The walk opens the first frame at this FEND, which closes nothing.
      walked_.frameOffset = walked_.start = fed_ + static_cast<std::uint64_t>(fend - input_);
      walked_.escapedAtStart = walked_.escaped;
      walked_.escapeCarry = 0;
    }
  }
  if (!hunting_) {
    Walk(p, inputEnd_, handler);
    // The first positions of a frame that goes on in the next stretch.
    if (walked_.start >= fed_) {
      head_ = {};
      head_.Take(input_ + (walked_.start - fed_), inputEnd_, kept_);
    } else {
      head_.Take(input_, inputEnd_, kept_);
    }
  }
  fed_ += input.size();
}

void KissCountReader::Finish(FrameHandler& handler) {
  if (!hunting_) {
    // An escaping FESC at the very end takes no position.
    const Walked& at = walked_;
    const std::uint64_t content = fed_ - at.start - (at.escaped - at.escapedAtStart) - at.escapeCarry;
    if (content > 0)
      handler.OnFrame(Frame{FrameBytes(head_.bytes.data(), head_.size), static_cast<std::int64_t>(content + 1), true,
                            at.frameOffset});
  }
  hunting_ = true;
  walked_.escapeCarry = 0;
  head_ = {};
}

}  // namespace corvane
