// Synthetic ground-station logs for tests, benchmarks and the sample file.
//
// A log is a run of passes of the spacecraft over the station. During a pass
// the spacecraft's beacon arrives every five seconds or so, the station's
// tracking program writes a pointing record every few frames, and now and
// then another station's frame or a frame of the spacecraft's payload
// computer (SSID 2) is heard, which the decoder must not take. The same
// options give the same bytes on every machine.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "frame_builder.h"
#include "kiss_encoder.h"
#include "pointing_text.h"
#include "spacecraft_model.h"
#include "synth_random.h"

namespace corvane::logsynth {

inline constexpr std::uint8_t kDataCommand = 0;
inline constexpr std::uint8_t kPointingCommand = 9;

// The log ends at the first limit reached; with no limit it is empty.
struct LogOptions {
  std::uint64_t records = 0;      // beacon frames of the spacecraft, 0 for no limit
  std::uint64_t targetBytes = 0;  // the frame that reaches this size is the last, 0 for no limit
  std::uint64_t seed = 1;
};

// What a log holds, as the decoder should count it.
struct LogStats {
  std::uint64_t bytes = 0;
  std::uint64_t frames = 0;
  std::uint64_t records = 0;          // spacecraft frames, each one record
  std::uint64_t pointingRecords = 0;
  std::uint64_t rejectedFrames = 0;   // other stations and other SSIDs
  std::uint64_t escapes = 0;          // FESC pairs written
};

class LogSynthesizer {
 public:
  explicit LogSynthesizer(const LogOptions& options);

  bool Done() const;
  // Appends the next KISS frame of the log.
  void AppendNext(std::vector<std::uint8_t>& out);
  const LogStats& Stats() const { return stats_; }
  // The station clock at the latest frame, in ticks.
  std::int64_t Clock() const { return clock_; }

 private:
  void StartPass();
  void AdvanceClock(std::int64_t ticks);
  void AppendFrame(std::vector<std::uint8_t>& out, std::uint8_t command, std::span<const std::uint8_t> content);
  void AppendPointing(std::vector<std::uint8_t>& out);
  void AppendBeacon(std::vector<std::uint8_t>& out);
  void AppendForeign(std::vector<std::uint8_t>& out);

  LogOptions options_;
  LogStats stats_;
  SplitMix64 random_;
  SpacecraftModel spacecraft_;
  std::int64_t clock_;  // station clock, ticks
  bool passOpen_ = false;
  std::int64_t passStart_ = 0;
  std::int64_t passTicks_ = 0;
  double passAzimuth_ = 0;
  double passSweep_ = 0;
  double passElevation_ = 0;
  int framesToPointing_ = 0;
  std::uint16_t sequence_ = 0;
};

struct GeneratedLog {
  std::vector<std::uint8_t> bytes;
  LogStats stats;
};

GeneratedLog GenerateLog(const LogOptions& options);

// Writes the log to a file a block at a time. Throws std::system_error,
// whose text names the path, when the file cannot be written.
LogStats WriteLogFile(const LogOptions& options, const std::string& path);

}  // namespace corvane::logsynth
