#include "jsonl_export.h"

#include <array>
#include <bit>
#include <cstdint>
#include <charconv>
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
#define CORVANE_X86_HEX 1
#include <immintrin.h>
#endif

namespace corvane {

namespace {

constexpr char kLowerHex[] = "0123456789abcdef";

void AppendCodePoint(std::string& out, unsigned code) {
  if (code == '"' || code == '\\') {
    out += '\\';
    out += static_cast<char>(code);
  } else if (code < 0x20) {
    const char escape[] = {'\\', 'u', '0', '0', kLowerHex[code >> 4], kLowerHex[code & 0xF]};
    out.append(escape, sizeof escape);
  } else if (code < 0x80) {
    out += static_cast<char>(code);
  } else {  // Latin-1 code points need at most two UTF-8 bytes
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The bytes a JSON string takes as they are: printable ASCII but '"' and '\'.
constexpr std::array<bool, 256> kPlainBytes = [] {
  std::array<bool, 256> plain{};
  for (unsigned c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  return plain;
}();

// Whether any of the eight bytes of a word is not plain: from 0x80, below
// 0x20, '"' or '\\'. Of bytes below 0x80, (b ^ c) - 0x01 has its high bit
// set only when b == c, and b - 0x20 when b < 0x20; a borrow into the next
// byte comes only from a byte already found.
bool HasUnplainByte(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  if (word & kHighs) return true;
  const std::uint64_t control = word - 0x20 * kOnes;
  const std::uint64_t quote = (word ^ ('"' * kOnes)) - kOnes;
  const std::uint64_t backslash = (word ^ ('\\' * kOnes)) - kOnes;
  return ((control | quote | backslash) & kHighs) != 0;
}

// The length of the run of plain bytes at the start of text: a word at a
// time (file names, time stamps and link summaries are mostly plain), then
// the bytes of the word where the run ends.
std::size_t PlainRun(std::string_view text) {
  std::size_t n = 0;
  for (std::uint64_t word; n + sizeof word <= text.size(); n += sizeof word) {
    std::memcpy(&word, text.data() + n, sizeof word);
    if (HasUnplainByte(word)) break;
  }
  while (n < text.size() && kPlainBytes[static_cast<unsigned char>(text[n])]) ++n;
  return n;
}

// Length of the valid UTF-8 sequence at the start of text, or 0.
std::size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(0);
  std::size_t length = 0;
  unsigned code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07;
  else return 0;
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(i) & 0x3F);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool outside = code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF);
  return overlong || outside ? 0 : length;
}

// Runs of plain bytes are copied whole; only the bytes between them are
// looked at one by one. `utf8`: valid UTF-8 sequences are kept as they are.
void AppendStringLiteral(std::string& out, std::string_view text, bool utf8) {
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t plain = PlainRun(text.substr(i));
    out.append(text.substr(i, plain));
    i += plain;
    if (i == text.size()) break;
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = utf8 && byte >= 0x80 ? Utf8SequenceLength(text.substr(i)) : 0;
    if (length > 0) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      AppendCodePoint(out, byte);
      ++i;
    }
  }
  out += '"';
}

char* PutLiteral(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// The hex dump as TelemetryRecord::HexDump() gives it ("C0 " and every
// stored byte as two upper-case digits and a blank), written in place: no
// byte of it needs escaping in a JSON string.
// Every byte's "HH " as a word of four bytes: one store a byte, the fourth
// byte overwritten by the next.
constexpr auto kHexTriples = [] {
  std::array<std::uint32_t, 256> triples{};
  for (unsigned byte = 0; byte < 256; ++byte)
    triples[byte] = static_cast<std::uint32_t>(kUpperHexDigits[byte >> 4]) |
                    static_cast<std::uint32_t>(kUpperHexDigits[byte & 0x0F]) << 8 | std::uint32_t{' '} << 16;
  return triples;
}();
constexpr std::size_t kHexDumpRoom = 3 * (kFrameCapacity + 1) + 1;
#if defined(CORVANE_X86_HEX)
#define CORVANE_SSSE3 __attribute__((target("ssse3")))

// Of eight digit pairs, the first 16 characters of their 24, then the last 8.
[[gnu::always_inline]] CORVANE_SSSE3 inline void PutEightPairs(char* out, __m128i pairs) {
  const __m128i firstPlaces = _mm_setr_epi8(0, 1, -1, 2, 3, -1, 4, 5, -1, 6, 7, -1, 8, 9, -1, 10);
  const __m128i firstBlanks = _mm_setr_epi8(0, 0, ' ', 0, 0, ' ', 0, 0, ' ', 0, 0, ' ', 0, 0, ' ', 0);
  const __m128i lastPlaces = _mm_setr_epi8(11, -1, 12, 13, -1, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i lastBlanks = _mm_setr_epi8(0, ' ', 0, 0, ' ', 0, 0, ' ', 0, 0, 0, 0, 0, 0, 0, 0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(_mm_shuffle_epi8(pairs, firstPlaces), firstBlanks));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16),
                   _mm_or_si128(_mm_shuffle_epi8(pairs, lastPlaces), lastBlanks));
}

// Sixteen bytes at a time where the processor has SSSE3: their digits
// looked up sixteen at once (pshufb), paired, and spread to their places
// between the blanks in four stores, each of up to 16 bytes, the last
// reaching 8 bytes past the 48 of the block. The bytes after the last
// whole block are left in `frame`.
CORVANE_SSSE3 char* PutHexBlocks(char* out, FrameBytes& frame) {
  const __m128i digits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kUpperHexDigits));
  const __m128i nibble = _mm_set1_epi8(0x0F);
  while (frame.size() >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame.data()));
    const __m128i high = _mm_shuffle_epi8(digits, _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble));
    const __m128i low = _mm_shuffle_epi8(digits, _mm_and_si128(bytes, nibble));
    PutEightPairs(out, _mm_unpacklo_epi8(high, low));
    PutEightPairs(out + 24, _mm_unpackhi_epi8(high, low));
    out += 48;
    frame = frame.subspan(16);
  }
  return out;
}

bool ProcessorHasSsse3() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3");
}
#endif

// `out` has room for kHexDumpRoom + 8 bytes.
char* PutHexDump(char* out, FrameBytes frame) {
  static_assert(std::endian::native == std::endian::little, "the first character is the lowest byte");
  out = PutLiteral(out, "C0 ");
#if defined(CORVANE_X86_HEX)
  static const bool blocks = ProcessorHasSsse3();
  if (blocks) out = PutHexBlocks(out, frame);
#endif
  for (const std::uint8_t byte : frame) {
    std::memcpy(out, &kHexTriples[byte], sizeof(std::uint32_t));
    out += 3;
  }
  return out;
}

void AppendNumber(std::string& out, double value) {
  char buffer[kJsonNumberRoom];
  out.append(buffer, PutJsonNumber(buffer, value));
}

void AppendStation(std::string& out, const std::string& station) {
  if (station.empty()) out += "null";
  else AppendStringLiteral(out, station, true);
}

}  // namespace

std::string JsonLatin1String(std::string_view text) {
  std::string out;
  AppendStringLiteral(out, text, false);
  return out;
}

std::string JsonPathString(std::string_view text) {
  std::string out;
  AppendStringLiteral(out, text, true);
  return out;
}

std::string JsonNumber(double value) {
  char buffer[kJsonNumberRoom];
  return std::string(buffer, PutJsonNumber(buffer, value));
}

// The fixed texts, the link summary, the hex dump and the values are
// written in buffers on the stack and added in blocks; only the texts of
// the run go through escaping.
void AppendJsonlLine(std::string& text, const TelemetryRecord& record, std::int64_t number,
                     const std::vector<RecordOrigin>* origins) {
  char head[32];
  char* end = PutLiteral(head, "{\"record\":");
  end = std::to_chars(end, head + sizeof head, number).ptr;
  end = PutLiteral(end, ",\"file\":");
  text.append(head, end);
  AppendStringLiteral(text, record.File(), true);
  text += ",\"utc\":";
  AppendStringLiteral(text, record.Utc(), false);
  const std::array<double, kChannelSlots> values = record.Values();  // decoded once
  text += ",\"azimuth\":";
  AppendNumber(text, values[kAzimuthChannel]);
  text += ",\"elevation\":";
  AppendNumber(text, values[kElevationChannel]);
  text += ",\"illumination\":";
  AppendNumber(text, values[kIlluminationChannel]);

  // The link summary needs no escaping.
  char dump[kLinkSummaryRoom + kHexDumpRoom + 64];
  end = PutLiteral(dump, ",\"link_summary\":\"");
  end = PutLinkSummary(end, record.Frame());
  end = PutLiteral(end, "\",\"hex_dump\":\"");
  end = PutHexDump(end, record.Frame());
  end = PutLiteral(end, "\",\"station\":");
  text.append(dump, end);
  AppendStation(text, record.Station());
  if (origins) {
    text += ",\"stations\":[";
    for (const RecordOrigin& origin : *origins) {
      if (&origin != &origins->front()) text += ',';
      text += "{\"station\":";
      AppendStation(text, *origin.station);
      text += ",\"file\":";
      AppendStringLiteral(text, *origin.file, true);
      text += '}';
    }
    text += ']';
  }

  char list[kChannelSlots * (kJsonNumberRoom + 1) + 16];
  end = PutLiteral(list, ",\"values\":[");
  for (const double value : values) {
    end = PutJsonNumber(end, value);
    *end++ = ',';
  }
  end = PutLiteral(end - 1, "]}");  // over the last comma
  text.append(list, end);
}

std::string JsonlLine(const TelemetryRecord& record, std::int64_t number, const std::vector<RecordOrigin>* origins) {
  // Room for a usual line at once: grown piece by piece, it would be
  // copied several times over.
  constexpr std::size_t kUsualRoom = 256 + kChannelSlots * 20;
  std::string line;
  line.reserve(kUsualRoom + 3 * record.Frame().size() + record.File().size() + record.Station().size());
  AppendJsonlLine(line, record, number, origins);
  return line;
}

void WriteJsonl(std::ostream& out, const Records& records, bool withOrigins) {
  constexpr std::size_t kBlockBytes = std::size_t{1} << 20;  // a few hundred writes for millions of records
  std::string block;
  block.reserve(kBlockBytes + 8192);
  const std::int64_t count = records.RecordCount();
  for (std::int64_t n = 1; n <= count; ++n) {
    const std::vector<RecordOrigin> origins = withOrigins ? records.Origins(n) : std::vector<RecordOrigin>{};
    AppendJsonlLine(block, records.At(n), n, withOrigins ? &origins : nullptr);
    block += '\n';
    if (block.size() >= kBlockBytes) {
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
      block.clear();
    }
  }
  out.write(block.data(), static_cast<std::streamsize>(block.size()));
}

}  // namespace corvane
