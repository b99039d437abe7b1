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

// The top bits of the eight bytes of a word read from memory, the first
// byte's in bit 0. Little-endian: byte i's bit moves to 8 i, and the
// multiplication gathers the eight into the top byte without carries.
std::uint64_t GatherTopBits(std::uint64_t topBits) {
  if constexpr (std::endian::native == std::endian::little) return ((topBits >> 7) * 0x0102040810204080u) >> 56;
  std::uint64_t gathered = 0;
  for (int i = 0; i < 8; ++i) gathered |= (topBits >> (63 - 8 * i) & 1) << i;
  return gathered;
}

void ClassifyPortable(const std::uint8_t* bytes, std::span<KissByteMasks> masks) {
  for (KissByteMasks& mask : masks) {
    mask = {};
    for (int i = 0; i < 8; ++i, bytes += 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes, sizeof word);
      // TFEND and TFESC differ in the lowest bit only.
      mask.fend |= GatherTopBits(ZeroBytes(word ^ (kRepeat * kFend))) << (8 * i);
      mask.fesc |= GatherTopBits(ZeroBytes(word ^ (kRepeat * kFesc))) << (8 * i);
      mask.escapeCode |= GatherTopBits(ZeroBytes((word | kRepeat) ^ (kRepeat * kTfesc))) << (8 * i);
    }
  }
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

void ClassifySse2(const std::uint8_t* bytes, std::span<KissByteMasks> masks) {
  const __m128i fend = _mm_set1_epi8(static_cast<char>(kFend));
  const __m128i fesc = _mm_set1_epi8(static_cast<char>(kFesc));
  const __m128i one = _mm_set1_epi8(1);
  const __m128i tfesc = _mm_set1_epi8(static_cast<char>(kTfesc));
  const auto bits = [](__m128i matches, int i) {
    return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(matches))} << (16 * i);
  };
  for (KissByteMasks& mask : masks) {
    mask = {};
    for (int i = 0; i < 4; ++i, bytes += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
      mask.fend |= bits(_mm_cmpeq_epi8(block, fend), i);
      mask.fesc |= bits(_mm_cmpeq_epi8(block, fesc), i);
      mask.escapeCode |= bits(_mm_cmpeq_epi8(_mm_or_si128(block, one), tfesc), i);  // TFEND or TFESC
    }
  }
}

__attribute__((target("avx2"))) std::uint64_t MaskOfHalves(__m256i low, __m256i high) {
  return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32 |
         static_cast<std::uint32_t>(_mm256_movemask_epi8(low));
}

__attribute__((target("avx2"))) void ClassifyAvx2(const std::uint8_t* bytes, std::span<KissByteMasks> masks) {
  const __m256i fend = _mm256_set1_epi8(static_cast<char>(kFend));
  const __m256i fesc = _mm256_set1_epi8(static_cast<char>(kFesc));
  const __m256i one = _mm256_set1_epi8(1);
  const __m256i tfesc = _mm256_set1_epi8(static_cast<char>(kTfesc));
  for (KissByteMasks& mask : masks) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
    mask.fend = MaskOfHalves(_mm256_cmpeq_epi8(low, fend), _mm256_cmpeq_epi8(high, fend));
    mask.fesc = MaskOfHalves(_mm256_cmpeq_epi8(low, fesc), _mm256_cmpeq_epi8(high, fesc));
    mask.escapeCode = MaskOfHalves(_mm256_cmpeq_epi8(_mm256_or_si256(low, one), tfesc),  // TFEND or TFESC
                           _mm256_cmpeq_epi8(_mm256_or_si256(high, one), tfesc));
    bytes += 64;
  }
  _mm256_zeroupper();  // see ScanAvx2
}

__attribute__((target("avx512f,avx512bw"))) const std::uint8_t* ScanAvx512(const std::uint8_t* p,
                                                                          const std::uint8_t* end,
                                                                          std::uint8_t* frame, std::uint64_t& content) {
  const __m512i fend = _mm512_set1_epi8(static_cast<char>(kFend));
  const __m512i fesc = _mm512_set1_epi8(static_cast<char>(kFesc));
  std::uint64_t n = content;
  while (end - p >= 64) {
    const __m512i block = _mm512_loadu_si512(p);
    if (n < kFrameCapacity) _mm512_storeu_si512(frame + n, block);
    const std::uint64_t mask = _mm512_cmpeq_epi8_mask(block, fend) | _mm512_cmpeq_epi8_mask(block, fesc);
    if (mask != 0) {
      const int at = std::countr_zero(mask);
      content = n + static_cast<std::uint64_t>(at);
      _mm256_zeroupper();
      return p + at;
    }
    n += 64;
    p += 64;
  }
  content = n;
  _mm256_zeroupper();  // see ScanAvx2
  return ScanAvx2(p, end, frame, content);
}

__attribute__((target("avx512f,avx512bw"))) void ClassifyAvx512(const std::uint8_t* bytes,
                                                                std::span<KissByteMasks> masks) {
  const __m512i fend = _mm512_set1_epi8(static_cast<char>(kFend));
  const __m512i fesc = _mm512_set1_epi8(static_cast<char>(kFesc));
  const __m512i one = _mm512_set1_epi8(1);
  const __m512i tfesc = _mm512_set1_epi8(static_cast<char>(kTfesc));
  for (KissByteMasks& mask : masks) {
    const __m512i block = _mm512_loadu_si512(bytes);
    mask.fend = _mm512_cmpeq_epi8_mask(block, fend);
    mask.fesc = _mm512_cmpeq_epi8_mask(block, fesc);
    mask.escapeCode = _mm512_cmpeq_epi8_mask(_mm512_or_si512(block, one), tfesc);  // TFEND or TFESC
    bytes += 64;
  }
  _mm256_zeroupper();  // see ScanAvx2
}

constexpr std::array kBuilt{KissScanPath::Portable, KissScanPath::Sse2, KissScanPath::Avx2, KissScanPath::Avx512};

#else

constexpr std::array kBuilt{KissScanPath::Portable};

#endif

static_assert(kScanSlack >= 64, "the widest block is stored whole");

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
    case KissScanPath::Avx512:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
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
    case KissScanPath::Avx512:
      return ScanAvx512;
#endif
    default:
      return ScanPortable;
  }
}

KissClassifyFunction KissClassifyFunctionOf(KissScanPath path) {
  if (!ProcessorRuns(path)) return nullptr;
  switch (path) {
#if defined(CORVANE_X86_SCANS)
    case KissScanPath::Sse2:
      return ClassifySse2;
    case KissScanPath::Avx2:
      return ClassifyAvx2;
    case KissScanPath::Avx512:
      return ClassifyAvx512;
#endif
    default:
      return ClassifyPortable;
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
    case KissScanPath::Avx512:
      return "AVX512";
  }
  return "unknown";
}

}  // namespace corvane
