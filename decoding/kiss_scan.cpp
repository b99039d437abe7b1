#include "kiss_scan.h"

#include <array>
#include <bit>
#include <cstring>

#include "kiss_reader.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
#define CORVANE_X86_SCANS 1
#include <immintrin.h>
#endif

namespace corvane {

namespace {

bool IsSpecial(std::uint8_t byte) { return byte == kFend || byte == kFesc; }

// The last few bytes of an input, one at a time.
const std::uint8_t* ScanBytes(const std::uint8_t* p, const std::uint8_t* end, std::uint8_t* frame,
                              std::uint64_t& content) {
  std::uint64_t n = content;
  for (; p != end && !IsSpecial(*p); ++p, ++n)
    if (n < kFrameCapacity) frame[n] = *p;
  content = n;
  return p;
}

// Eight bytes in a 64-bit word. A byte equal to FEND or FESC becomes zero
// after an exclusive or with that byte repeated; ZeroBytes marks exactly the
// zero bytes (no borrow runs from one byte into the next), so the first mark
// in memory order is the first special byte whatever the byte order.
constexpr std::uint64_t kRepeat = 0x0101010101010101u;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;

std::uint64_t ZeroBytes(std::uint64_t v) { return ~(((v & kLow7) + kLow7) | v | kLow7); }

std::uint64_t SpecialBytes(std::uint64_t word) {
  return ZeroBytes(word ^ (kRepeat * kFend)) | ZeroBytes(word ^ (kRepeat * kFesc));
}

int FirstMarkedByte(std::uint64_t marks) {
  if constexpr (std::endian::native == std::endian::little) return std::countr_zero(marks) / 8;
  return std::countl_zero(marks) / 8;
}

// Each block is stored whole before it is checked: the bytes from the
// special one on land in the slack behind the content and are overwritten
// by whatever comes next, which is cheaper than copying an exact length.
const std::uint8_t* ScanPortable(const std::uint8_t* p, const std::uint8_t* end, std::uint8_t* frame,
                                 std::uint64_t& content) {
  std::uint64_t n = content;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if (n < kFrameCapacity) std::memcpy(frame + n, &word, sizeof word);
    if (const std::uint64_t marks = SpecialBytes(word); marks != 0) {
      const int at = FirstMarkedByte(marks);
      content = n + static_cast<std::uint64_t>(at);
      return p + at;
    }
    n += 8;
    p += 8;
  }
  content = n;
  return ScanBytes(p, end, frame, content);
}

#if defined(CORVANE_X86_SCANS)

const std::uint8_t* ScanSse2(const std::uint8_t* p, const std::uint8_t* end, std::uint8_t* frame,
                             std::uint64_t& content) {
  const __m128i fend = _mm_set1_epi8(static_cast<char>(kFend));
  const __m128i fesc = _mm_set1_epi8(static_cast<char>(kFesc));
  std::uint64_t n = content;
  while (end - p >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (n < kFrameCapacity) _mm_storeu_si128(reinterpret_cast<__m128i*>(frame + n), block);
    const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, fend), _mm_cmpeq_epi8(block, fesc)));
    if (mask != 0) {
      const int at = std::countr_zero(static_cast<unsigned>(mask));
      content = n + static_cast<std::uint64_t>(at);
      return p + at;
    }
    n += 16;
    p += 16;
  }
  content = n;
  return ScanBytes(p, end, frame, content);
}

__attribute__((target("avx2"))) const std::uint8_t* ScanAvx2(const std::uint8_t* p, const std::uint8_t* end,
                                                             std::uint8_t* frame, std::uint64_t& content) {
  const __m256i fend = _mm256_set1_epi8(static_cast<char>(kFend));
  const __m256i fesc = _mm256_set1_epi8(static_cast<char>(kFesc));
  std::uint64_t n = content;
  while (end - p >= 32) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    if (n < kFrameCapacity) _mm256_storeu_si256(reinterpret_cast<__m256i*>(frame + n), block);
    const __m256i special = _mm256_or_si256(_mm256_cmpeq_epi8(block, fend), _mm256_cmpeq_epi8(block, fesc));
    const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(special));
    if (mask != 0) {
      const int at = std::countr_zero(mask);
      content = n + static_cast<std::uint64_t>(at);
      return p + at;
    }
    n += 32;
    p += 32;
  }
  content = n;
  // Fewer than 32 bytes left, for the SSE2 code. The upper halves of the
  // AVX registers are cleared first: left in use, they slow down every SSE
  // instruction after them, also long after the decode (the compiler does
  // not clear them before this tail call by itself).
  _mm256_zeroupper();
  return ScanSse2(p, end, frame, content);
}

constexpr std::array kBuilt{KissScanPath::Portable, KissScanPath::Sse2, KissScanPath::Avx2};

#else

constexpr std::array kBuilt{KissScanPath::Portable};

#endif

static_assert(kScanSlack >= 32, "the widest block is stored whole");

}  // namespace

std::span<const KissScanPath> BuiltKissScanPaths() { return kBuilt; }

bool ProcessorRuns(KissScanPath path) {
  switch (path) {
    case KissScanPath::Portable:
      return true;
#if defined(CORVANE_X86_SCANS)
    case KissScanPath::Sse2:
      return true;  // the program is built for SSE2
    case KissScanPath::Avx2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2");
#endif
    default:
      return false;
  }
}

KissScanFunction KissScanFunctionOf(KissScanPath path) {
  if (!ProcessorRuns(path)) return nullptr;
  switch (path) {
#if defined(CORVANE_X86_SCANS)
    case KissScanPath::Sse2:
      return ScanSse2;
    case KissScanPath::Avx2:
      return ScanAvx2;
#endif
    default:
      return ScanPortable;
  }
}

KissScanPath FastestKissScanPath() {
  static const KissScanPath fastest = [] {
    KissScanPath best = KissScanPath::Portable;
    for (const KissScanPath path : BuiltKissScanPaths())
      if (ProcessorRuns(path)) best = path;  // built in order of speed
    return best;
  }();
  return fastest;
}

std::string_view KissScanPathName(KissScanPath path) {
  switch (path) {
    case KissScanPath::Portable:
      return "portable";
    case KissScanPath::Sse2:
      return "SSE2";
    case KissScanPath::Avx2:
      return "AVX2";
  }
  return "unknown";
}

}  // namespace corvane
