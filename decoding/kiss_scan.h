// The deframer's inner loop: find the next FEND or FESC and copy the bytes
// before it into the frame being collected, in one pass. Most of a log is
// such plain frame content, so this loop is where deframing spends its time.
//
// A deframer that only counts frames marks FEND, FESC and the escape codes
// in bit masks instead (KissClassifyFunction) and looks at frame content
// only where the masks point.
//
// Several ways of doing both exist: 64 bytes at a time with AVX-512 (BW)
// where the processor has it, 32 at a time with AVX2, 16 at a time with SSE2 (every x86-64), and 8 at a time in
// plain integer arithmetic on other processors. The fastest one this
// processor runs is chosen once; a reader can be told to use another.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace corvane {

enum class KissScanPath { Portable, Sse2, Avx2, Avx512 };

// Scans [p, end) up to its first FEND or FESC, or to end, and returns that
// position. The bytes passed over are frame content: while `content` (the
// bytes collected so far) is below kFrameCapacity they are stored from
// frame[content] on, and `content` grows by their number in any case. A scan
// may write up to kScanSlack bytes past the last content byte, so the frame
// buffer holds kFrameCapacity + kScanSlack bytes.
using KissScanFunction = const std::uint8_t* (*)(const std::uint8_t* p, const std::uint8_t* end,
                                                 std::uint8_t* frame, std::uint64_t& content);

inline constexpr std::size_t kScanSlack = 64;

// The bytes of 64 bytes of input that matter to a deframer that only counts
// (KissCountReader), one bit a byte: bit i for byte i.
struct KissByteMasks {
  std::uint64_t fend = 0;
  std::uint64_t fesc = 0;
  std::uint64_t escapeCode = 0;  // TFEND or TFESC
};

// Fills masks[w] for the 64 bytes from bytes + 64 w, for every w.
using KissClassifyFunction = void (*)(const std::uint8_t* bytes, std::span<KissByteMasks> masks);

// The paths built into this program, whether the processor runs them or not.
std::span<const KissScanPath> BuiltKissScanPaths();
bool ProcessorRuns(KissScanPath path);
// The function of a path; only for a path the processor runs.
KissScanFunction KissScanFunctionOf(KissScanPath path);
KissClassifyFunction KissClassifyFunctionOf(KissScanPath path);
// The fastest path the processor runs, decided at the first call.
KissScanPath FastestKissScanPath();
std::string_view KissScanPathName(KissScanPath path);

}  // namespace corvane
