#include "two_decimal_fields.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>

#include "value_text.h"

#if defined(__GNUC__) && defined(__x86_64__)
#define CORVANE_X86_FIELDS 1
#include <immintrin.h>
#endif

namespace corvane {

namespace {

// Values taken at once: the texts of a chunk are made in a buffer on the
// stack and appended together.
constexpr std::size_t kChunk = 128;
constexpr std::size_t kFieldRoom = kSmallTwoDecimalsRoom + 1;

// Adds a value PutSmallTwoDecimals leaves (huge or not finite, its text can
// be long) after the texts made so far, which go first.
char* AppendLongField(std::string& out, char* buffer, char* end, double value, char decimalSeparator,
                      char fieldEnd) {
  out.append(buffer, end);
  AppendTwoDecimals(out, value, decimalSeparator);
  out += fieldEnd;
  return buffer;
}

void AppendOneAtATime(std::string& out, std::span<const double> values, char decimalSeparator, char fieldEnd) {
  char buffer[kChunk * kFieldRoom];
  while (!values.empty()) {
    const std::span<const double> chunk = values.first(std::min(values.size(), kChunk));
    values = values.subspan(chunk.size());
    char* end = buffer;
    for (const double value : chunk) {
      if (char* const next = PutSmallTwoDecimals(end, value, decimalSeparator)) {
        *next = fieldEnd;
        end = next + 1;
      } else {
        end = AppendLongField(out, buffer, end, value, decimalSeparator, fieldEnd);
      }
    }
    out.append(buffer, end);
  }
}

#if defined(CORVANE_X86_FIELDS)

// A value's text in two pieces, which the quick way of PutSmallTwoDecimals
// would write: `head`, eight bytes of the sign and integer digits, written
// first, and `tail`, four bytes of separator, decimals and field end,
// written over the head's end at `tailAt`. kLeft in `tailAt` marks a value
// left to PutSmallTwoDecimals (at least 10^6, or not finite).
struct Pieces {
  alignas(64) std::uint64_t head[kChunk];
  alignas(64) std::uint64_t tail[kChunk];
  alignas(64) std::uint64_t tailAt[kChunk];
};
constexpr std::uint64_t kLeft = 0xFF;

#define CORVANE_WIDE __attribute__((target("avx2,fma")))

// A constant the compiler keeps as it is, made once for many values: left
// to itself it makes some anew for every four values (three instructions
// each) and turns multiplications by others into chains of shifts.
template <typename Vector>
[[gnu::always_inline]] CORVANE_WIDE inline Vector Opaque(Vector constant) {
  asm("" : "+x"(constant));
  return constant;
}

struct SplitConstants {
  CORVANE_WIDE explicit SplitConstants(std::uint64_t separatorAndEnd)
      : magnitudeBits(Opaque(_mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFF'FFFF'FFFF'FFFF)))),
        hundred(Opaque(_mm256_set1_pd(100.0))),
        half(Opaque(_mm256_set1_pd(0.5))),
        quickLimit(Opaque(_mm256_set1_pd(99'999'999.5))),
        twoTo52(Opaque(_mm256_set1_pd(0x1p52))),
        tenThousandth(Opaque(_mm256_set1_epi64x(3518437209))),
        tenThousand(Opaque(_mm256_set1_epi64x(10000))),
        hundredth(Opaque(_mm256_set1_epi16(10486))),
        hundredWords(Opaque(_mm256_set1_epi16(100))),
        tenth(Opaque(_mm256_set1_epi16(103))),
        tenWords(Opaque(_mm256_set1_epi16(10))),
        zeroCharacters(Opaque(_mm256_set1_epi64x(0x3030'3030'3030'3030))),
        stop(Opaque(_mm256_set1_epi64x(std::int64_t{1} << 40))),
        byteBits(Opaque(_mm256_set1_epi64x(0x38))),
        eight(Opaque(_mm256_set1_epi64x(8))),
        six(Opaque(_mm256_set1_epi64x(6))),
        minus(Opaque(_mm256_set1_epi64x('-'))),
        lastTwoDigits(Opaque(_mm256_setr_epi8(-1, 6, 7, -1, -1, -1, -1, -1, -1, 14, 15, -1, -1, -1, -1, -1,  //
                                              -1, 6, 7, -1, -1, -1, -1, -1, -1, 14, 15, -1, -1, -1, -1, -1))),
        separatorAndEndBytes(Opaque(_mm256_set1_epi64x(static_cast<long long>(separatorAndEnd)))),
        left(Opaque(_mm256_set1_epi64x(kLeft))) {}
  __m256d magnitudeBits, hundred, half, quickLimit, twoTo52;
  __m256i tenThousandth, tenThousand, hundredth, hundredWords, tenth, tenWords, zeroCharacters, stop, byteBits, eight,
      six, minus, lastTwoDigits, separatorAndEndBytes, left;
};

// The pieces of four values below 10^6, lane by lane: the hundredths of |x|
// rounded as SmallHundredths (value_text.cpp) rounds them, the product's
// rounding error (from an FMA) settling every value near a tie at once;
// their eight digits as in EightDigits (decimal_digits.h), in 16-bit lanes;
// and the leading zeros (at most five: "0.0d" keeps three digits).
[[gnu::always_inline]] CORVANE_WIDE inline void SplitFour(__m256d value, const SplitConstants& k, Pieces& pieces,
                                                          std::size_t at) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256d magnitude = _mm256_and_pd(value, k.magnitudeBits);
  const __m256d product = _mm256_mul_pd(magnitude, k.hundred);
  const __m256d minusError = _mm256_fnmadd_pd(magnitude, k.hundred, product);  // exact: product - |x| * 100
  const __m128i truncated = _mm256_cvttpd_epi32(product);  // nonsense when out of range: not used then
  const __m256d fraction = _mm256_sub_pd(product, _mm256_cvtepi32_pd(truncated));  // exact
  // Whether the exact fraction, fraction + error, is at least one half;
  // fraction - 0.5 is exact where it could matter (within 2^-27 of the tie).
  const __m256d roundsUp = _mm256_cmp_pd(_mm256_sub_pd(fraction, k.half), minusError, _CMP_GE_OQ);
  // Below 99999999.5 the hundredths stay below 10^8 (false for NaN); a
  // product of 99999999.5 itself is left to the one-value way. The other
  // lanes' numbers below are nonsense, and not used.
  const __m256i quick = _mm256_castpd_si256(_mm256_cmp_pd(product, k.quickLimit, _CMP_LT_OQ));
  const __m256i hundredths = _mm256_sub_epi64(_mm256_cvtepi32_epi64(truncated), _mm256_castpd_si256(roundsUp));

  // x / 10^4 is x * 3518437209 >> 45 for any 32-bit x.
  const __m256i high = _mm256_srli_epi64(_mm256_mul_epu32(hundredths, k.tenThousandth), 45);
  const __m256i low = _mm256_sub_epi64(hundredths, _mm256_mul_epu32(high, k.tenThousand));
  const __m256i halves = _mm256_or_si256(high, _mm256_slli_epi64(low, 32));
  const __m256i hundreds = _mm256_srli_epi16(_mm256_mulhi_epu16(halves, k.hundredth), 4);
  const __m256i pairs = _mm256_or_si256(
      hundreds, _mm256_slli_epi32(_mm256_sub_epi16(halves, _mm256_mullo_epi16(hundreds, k.hundredWords)), 16));
  const __m256i tens = _mm256_srli_epi16(_mm256_mullo_epi16(pairs, k.tenth), 10);
  const __m256i ones = _mm256_sub_epi16(pairs, _mm256_mullo_epi16(tens, k.tenWords));
  const __m256i digits = _mm256_or_si256(tens, _mm256_slli_epi16(ones, 8));
  const __m256i text = _mm256_add_epi64(digits, k.zeroCharacters);

  // The leading zero digits are the low zero bytes: the lowest set bit of
  // the digits (byte 5 set to stop at five) is 2^b; 2^(b+1) as a double has
  // the exponent 1024 + b, whose bits 3 to 5 are those of b (below 48).
  const __m256i stopped = _mm256_or_si256(digits, k.stop);
  const __m256i lowestBit = _mm256_and_si256(stopped, _mm256_sub_epi64(zero, stopped));
  const __m256d twiceLowest = _mm256_sub_pd(
      _mm256_castsi256_pd(_mm256_or_si256(_mm256_add_epi64(lowestBit, lowestBit), _mm256_castpd_si256(k.twoTo52))),
      k.twoTo52);
  const __m256i zeroBytesBits =
      _mm256_and_si256(_mm256_srli_epi64(_mm256_castpd_si256(twiceLowest), 52), k.byteBits);  // 8 * zeros

  const __m256i negative = _mm256_andnot_si256(_mm256_cmpeq_epi64(hundredths, zero),
                                               _mm256_cmpgt_epi64(zero, _mm256_castpd_si256(value)));  // no "-0.00"
  const __m256i head =
      _mm256_or_si256(_mm256_sllv_epi64(_mm256_srlv_epi64(text, zeroBytesBits), _mm256_and_si256(negative, k.eight)),
                      _mm256_and_si256(negative, k.minus));
  const __m256i tail = _mm256_or_si256(_mm256_shuffle_epi8(text, k.lastTwoDigits), k.separatorAndEndBytes);
  const __m256i tailAt = _mm256_sub_epi64(_mm256_sub_epi64(k.six, negative), _mm256_srli_epi64(zeroBytesBits, 3));
  const __m256i tailOrLeft = _mm256_blendv_epi8(k.left, tailAt, quick);
  _mm256_store_si256(reinterpret_cast<__m256i*>(pieces.head + at), head);
  _mm256_store_si256(reinterpret_cast<__m256i*>(pieces.tail + at), tail);
  _mm256_store_si256(reinterpret_cast<__m256i*>(pieces.tailAt + at), tailOrLeft);
}

// The pieces of the values a thread wrote last at each place of a chunk,
// with those values' bits and the separator and field end they were made
// with. A line's values are often those of the line before in the same
// place (the same state of a unit, a slot never written), so the four (or
// eight) values a pass takes keep their pieces when they equal the last
// ones there. Places not yet filled hold NaN, kLeft, as if a NaN had been
// written there. Each path has its own.
struct Remembered {
  explicit Remembered(std::uint64_t madeWith) : separatorAndEnd(madeWith) {
    std::fill(std::begin(values), std::end(values), std::numeric_limits<double>::quiet_NaN());
    std::fill(std::begin(pieces.tailAt), std::end(pieces.tailAt), kLeft);
  }
  Pieces pieces;
  alignas(64) double values[kChunk];
  std::uint64_t separatorAndEnd;
};

[[gnu::always_inline]] CORVANE_WIDE inline void SplitFourUnlessSame(const double* four, std::size_t at,
                                                                    const SplitConstants& k, Remembered& remembered) {
  const __m256d value = _mm256_loadu_pd(four);
  const __m256i bits = _mm256_castpd_si256(value);
  auto* const last = reinterpret_cast<__m256i*>(remembered.values + at);
  if (_mm256_movemask_epi8(_mm256_cmpeq_epi64(bits, _mm256_load_si256(last))) == -1) return;
  _mm256_store_si256(last, bits);
  SplitFour(value, k, remembered.pieces, at);
}

CORVANE_WIDE void SplitChunk(std::span<const double> chunk, Remembered& remembered) {
  const SplitConstants k(remembered.separatorAndEnd);
  std::size_t at = 0;
  for (; at + 4 <= chunk.size(); at += 4) SplitFourUnlessSame(chunk.data() + at, at, k, remembered);
  if (at == chunk.size()) return;
  double rest[4] = {};
  std::memcpy(rest, chunk.data() + at, (chunk.size() - at) * sizeof(double));
  SplitFourUnlessSame(rest, at, k, remembered);
}

// The pieces of a chunk made by `Split`, then laid down one after another.
using ChunkSplit = void (*)(std::span<const double>, Remembered&);
template <ChunkSplit Split>
void AppendBySplits(std::string& out, std::span<const double> values, char decimalSeparator, char fieldEnd) {
  const std::uint64_t separatorAndEnd =
      static_cast<std::uint8_t>(decimalSeparator) | std::uint64_t{static_cast<std::uint8_t>(fieldEnd)} << 24;
  thread_local Remembered remembered(separatorAndEnd);
  if (remembered.separatorAndEnd != separatorAndEnd) remembered = Remembered(separatorAndEnd);
  const Pieces& pieces = remembered.pieces;
  char buffer[kChunk * kFieldRoom];
  while (!values.empty()) {
    const std::span<const double> chunk = values.first(std::min(values.size(), kChunk));
    values = values.subspan(chunk.size());
    Split(chunk, remembered);
    char* end = buffer;
    for (std::size_t i = 0; i < chunk.size(); ++i) {
      const std::uint64_t tailAt = pieces.tailAt[i];
      if (tailAt != kLeft) [[likely]] {
        std::memcpy(end, &pieces.head[i], 8);
        std::memcpy(end + tailAt, &pieces.tail[i], 4);
        end += tailAt + 4;
      } else if (char* const next = PutSmallTwoDecimals(end, chunk[i], decimalSeparator)) {
        *next = fieldEnd;
        end = next + 1;
      } else {
        end = AppendLongField(out, buffer, end, chunk[i], decimalSeparator, fieldEnd);
      }
    }
    out.append(buffer, end);
  }
}

#define CORVANE_WIDER __attribute__((target("avx512f,avx512bw,avx512dq,avx512cd")))

// GCC 12's AVX-512 header makes its "undefined" vectors from themselves,
// which its own uninitialized-use warnings then report.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Opaque for the 32 registers of AVX-512.
template <typename Vector>
[[gnu::always_inline]] CORVANE_WIDER inline Vector OpaqueWide(Vector constant) {
  asm("" : "+v"(constant));
  return constant;
}

struct EightConstants {
  CORVANE_WIDER explicit EightConstants(std::uint64_t separatorAndEnd)
      : hundred(OpaqueWide(_mm512_set1_pd(100.0))),
        half(OpaqueWide(_mm512_set1_pd(0.5))),
        quickLimit(OpaqueWide(_mm512_set1_pd(99'999'999.5))),
        one(OpaqueWide(_mm512_set1_epi64(1))),
        tenThousandth(OpaqueWide(_mm512_set1_epi64(3518437209))),
        tenThousand(OpaqueWide(_mm512_set1_epi64(10000))),
        hundredth(OpaqueWide(_mm512_set1_epi16(10486))),
        hundredWords(OpaqueWide(_mm512_set1_epi16(100))),
        tenth(OpaqueWide(_mm512_set1_epi16(103))),
        tenWords(OpaqueWide(_mm512_set1_epi16(10))),
        zeroCharacters(OpaqueWide(_mm512_set1_epi64(0x3030'3030'3030'3030))),
        stop(OpaqueWide(_mm512_set1_epi64(std::int64_t{1} << 40))),
        byteBits(OpaqueWide(_mm512_set1_epi64(0x38))),
        six(OpaqueWide(_mm512_set1_epi64(6))),
        minus(OpaqueWide(_mm512_set1_epi64('-'))),
        lastTwoDigits(OpaqueWide(_mm512_broadcast_i32x4(
            _mm_setr_epi8(-1, 6, 7, -1, -1, -1, -1, -1, -1, 14, 15, -1, -1, -1, -1, -1)))),
        separatorAndEndBytes(OpaqueWide(_mm512_set1_epi64(static_cast<long long>(separatorAndEnd)))),
        left(OpaqueWide(_mm512_set1_epi64(kLeft))) {}
  __m512d hundred, half, quickLimit;
  __m512i one, tenThousandth, tenThousand, hundredth, hundredWords, tenth, tenWords, zeroCharacters, stop, byteBits,
      six, minus, lastTwoDigits, separatorAndEndBytes, left;
};

// SplitFour for eight values at once, with masks in place of the lanes of
// all ones, and the leading zeros counted by the leading zeros of the
// lowest set bit: 63 - b for 2^b.
[[gnu::always_inline]] CORVANE_WIDER inline void SplitEight(__m512d value, const EightConstants& k, Pieces& pieces,
                                                            std::size_t at) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512d magnitude = _mm512_abs_pd(value);
  const __m512d product = _mm512_mul_pd(magnitude, k.hundred);
  const __m512d minusError = _mm512_fnmadd_pd(magnitude, k.hundred, product);  // exact: product - |x| * 100
  const __m256i truncated = _mm512_cvttpd_epi32(product);  // nonsense when out of range: not used then
  const __m512d fraction = _mm512_sub_pd(product, _mm512_cvtepi32_pd(truncated));  // exact
  const __mmask8 roundsUp = _mm512_cmp_pd_mask(_mm512_sub_pd(fraction, k.half), minusError, _CMP_GE_OQ);
  const __mmask8 quick = _mm512_cmp_pd_mask(product, k.quickLimit, _CMP_LT_OQ);
  const __m512i truncated64 = _mm512_cvtepi32_epi64(truncated);
  const __m512i hundredths = _mm512_mask_add_epi64(truncated64, roundsUp, truncated64, k.one);

  const __m512i high = _mm512_srli_epi64(_mm512_mul_epu32(hundredths, k.tenThousandth), 45);
  const __m512i low = _mm512_sub_epi64(hundredths, _mm512_mul_epu32(high, k.tenThousand));
  const __m512i halves = _mm512_or_si512(high, _mm512_slli_epi64(low, 32));
  const __m512i hundreds = _mm512_srli_epi16(_mm512_mulhi_epu16(halves, k.hundredth), 4);
  const __m512i pairs = _mm512_or_si512(
      hundreds, _mm512_slli_epi32(_mm512_sub_epi16(halves, _mm512_mullo_epi16(hundreds, k.hundredWords)), 16));
  const __m512i tens = _mm512_srli_epi16(_mm512_mullo_epi16(pairs, k.tenth), 10);
  const __m512i ones = _mm512_sub_epi16(pairs, _mm512_mullo_epi16(tens, k.tenWords));
  const __m512i digits = _mm512_or_si512(tens, _mm512_slli_epi16(ones, 8));
  const __m512i text = _mm512_add_epi64(digits, k.zeroCharacters);

  const __m512i stopped = _mm512_or_si512(digits, k.stop);
  const __m512i lowestBit = _mm512_and_si512(stopped, _mm512_sub_epi64(zero, stopped));
  // 63 - lz is lz ^ 63; its bits 3 to 5 are 8 * the zero bytes.
  const __m512i zeroBytesBits = _mm512_andnot_si512(_mm512_lzcnt_epi64(lowestBit), k.byteBits);

  const __mmask8 negative = _mm512_movepi64_mask(_mm512_castpd_si512(value)) &
                            _mm512_cmpneq_epi64_mask(hundredths, zero);  // no "-0.00"
  const __m512i digitsOnly = _mm512_srlv_epi64(text, zeroBytesBits);
  const __m512i head = _mm512_mask_or_epi64(digitsOnly, negative, _mm512_slli_epi64(digitsOnly, 8), k.minus);
  const __m512i tail = _mm512_or_si512(_mm512_shuffle_epi8(text, k.lastTwoDigits), k.separatorAndEndBytes);
  const __m512i unsignedTailAt = _mm512_sub_epi64(k.six, _mm512_srli_epi64(zeroBytesBits, 3));
  const __m512i tailAt = _mm512_mask_add_epi64(unsignedTailAt, negative, unsignedTailAt, k.one);
  _mm512_store_si512(pieces.head + at, head);
  _mm512_store_si512(pieces.tail + at, tail);
  _mm512_store_si512(pieces.tailAt + at, _mm512_mask_blend_epi64(quick, k.left, tailAt));
}

[[gnu::always_inline]] CORVANE_WIDER inline void SplitEightUnlessSame(__m512d value, std::size_t at,
                                                                      const EightConstants& k, Remembered& remembered) {
  const __m512i bits = _mm512_castpd_si512(value);
  double* const last = remembered.values + at;
  if (_mm512_cmpeq_epi64_mask(bits, _mm512_load_si512(last)) == 0xFF) return;
  _mm512_store_si512(last, bits);
  SplitEight(value, k, remembered.pieces, at);
}

// The values after the last eight are split with zeros after them.
CORVANE_WIDER void SplitChunkByEight(std::span<const double> chunk, Remembered& remembered) {
  const EightConstants k(remembered.separatorAndEnd);
  std::size_t at = 0;
  for (; at + 8 <= chunk.size(); at += 8) SplitEightUnlessSame(_mm512_loadu_pd(chunk.data() + at), at, k, remembered);
  if (at == chunk.size()) return;
  const auto rest = static_cast<__mmask8>((1u << (chunk.size() - at)) - 1);
  SplitEightUnlessSame(_mm512_maskz_loadu_pd(rest, chunk.data() + at), at, k, remembered);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#endif

}  // namespace

bool ProcessorRuns(FieldsPath path) {
#if defined(CORVANE_X86_FIELDS)
  __builtin_cpu_init();
#endif
  switch (path) {
    case FieldsPath::OneAtATime:
      return true;
    case FieldsPath::Avx2Fma:
#if defined(CORVANE_X86_FIELDS)
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
      return false;
#endif
    case FieldsPath::Avx512:
#if defined(CORVANE_X86_FIELDS)
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512cd");
#else
      return false;
#endif
  }
  return false;
}

void AppendTwoDecimalFields(std::string& out, std::span<const double> values, char decimalSeparator,
                            char fieldEnd, FieldsPath path) {
#if defined(CORVANE_X86_FIELDS)
  if (path == FieldsPath::Avx512) return AppendBySplits<SplitChunkByEight>(out, values, decimalSeparator, fieldEnd);
  if (path == FieldsPath::Avx2Fma) return AppendBySplits<SplitChunk>(out, values, decimalSeparator, fieldEnd);
#endif
  AppendOneAtATime(out, values, decimalSeparator, fieldEnd);
}

void AppendTwoDecimalFields(std::string& out, std::span<const double> values, char decimalSeparator,
                            char fieldEnd) {
  static const FieldsPath quickest = [] {
    for (const FieldsPath path : {FieldsPath::Avx512, FieldsPath::Avx2Fma})
      if (ProcessorRuns(path)) return path;
    return FieldsPath::OneAtATime;
  }();
  AppendTwoDecimalFields(out, values, decimalSeparator, fieldEnd, quickest);
}

}  // namespace corvane
