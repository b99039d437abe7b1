/*
 * Generates a synthetic KISS log one frame at a time. LogSynthesizer keeps a station clock, a
 * spacecraft simulation and the state of the current pass. Each AppendNext call picks one frame: a
 * pointing record when a pass opens or its countdown runs out, otherwise a foreign frame or a
 * beacon. All draws come from generators seeded by the options, taken in a fixed order, so equal
 * options give equal bytes. GenerateLog builds the whole log in memory, while WriteLogFile streams
 * it to a file in blocks of about 1 MiB.
 */
#include "logsynth.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace corvane::logsynth {

namespace {

constexpr double kOrbitSeconds = 5640;
constexpr double kForeignFrameChance = 0.04;
constexpr double kRebootChance = 0.03;  // at the start of a pass
// A block is written once it holds at least 1,048,576 bytes; the reserve adds 1024 bytes of room
// for the frame that crosses that mark.
constexpr std::size_t kWriteBlock = 1u << 20;

// Rounds seconds to station ticks: Seconds(4.5) is 45000 ticks at 10000 ticks per second.
std::int64_t Seconds(double seconds) { return RoundToInt(seconds * kTicksPerSecond); }

}  // namespace

LogSynthesizer::LogSynthesizer(const LogOptions& options)
    : options_(options), random_(options.seed), spacecraft_(options.seed) {
  // The clock starts at a fixed calendar instant plus a seeded offset of 0 to 3600 seconds, so the
  // time stamps depend only on the seed.
  clock_ = TicksOf(2026, 12, 13, 1, 0, 0) + random_.Between(0, Seconds(3600));
}

bool LogSynthesizer::Done() const {
  // With both limits 0 the log is empty. Otherwise the first limit reached ends it, and because
  // the byte count is checked only after a whole frame, the last frame may pass targetBytes.
  if (options_.records == 0 && options_.targetBytes == 0) return true;
  return (options_.records != 0 && stats_.records >= options_.records) ||
         (options_.targetBytes != 0 && stats_.bytes >= options_.targetBytes);
}

void LogSynthesizer::AppendNext(std::vector<std::uint8_t>& out) {
  // The first call, or any call once the pass time has run out, opens a new pass, and every pass
  // begins with a pointing record.
  if (!passOpen_ || clock_ - passStart_ >= passTicks_) {
    StartPass();
    AppendPointing(out);
  } else if (framesToPointing_ == 0) {
    AppendPointing(out);
  } else if (random_.Chance(kForeignFrameChance)) {
    AppendForeign(out);
  } else {
    // Within a pass only beacons move the clock, each by 4.5 to 5.5 seconds.
    AdvanceClock(random_.Between(Seconds(4.5), Seconds(5.5)));
    AppendBeacon(out);
  }
}

void LogSynthesizer::AdvanceClock(std::int64_t ticks) {
  clock_ += ticks;
  // The spacecraft runs in seconds: 50000 ticks advance it by 5.0 seconds.
  spacecraft_.Advance(static_cast<double>(ticks) / kTicksPerSecond);
}

// The next pass comes one to three orbits after the last one began, give or
// take a quarter of an hour as the orbit drifts over the station.
void LogSynthesizer::StartPass() {
  // Skipped for the first pass, which starts at the initial clock.
  if (passOpen_) {
    // Example: a pass began at T, and the draws give 2 orbits and +300 s, so next = T + 11280 s +
    // 300 s. The max keeps the new start at least 600 s after the current clock.
    const std::int64_t next = passStart_ + random_.Between(1, 3) * Seconds(kOrbitSeconds) +
                              random_.Between(Seconds(-900), Seconds(900));
    AdvanceClock(std::max(next, clock_ + Seconds(600)) - clock_);
    if (random_.Chance(kRebootChance)) {
      spacecraft_.Reboot();
      // The beacon sequence number restarts with the flight computer's counters.
      sequence_ = 0;
    }
  }
  passOpen_ = true;
  passStart_ = clock_;
  // A pass lasts 420 to 780 seconds, kept in ticks.
  passTicks_ = random_.Between(Seconds(420), Seconds(780));
  passAzimuth_ = random_.Uniform(0, 360);
  passSweep_ = random_.Uniform(120, 220) * (random_.Chance(0.5) ? 1 : -1);
  const double height = random_.Uniform();
  // Squaring the draw skews the peak toward low values: a height of 0.5 gives 8 + 20 = 28 degrees,
  // and the full range is 8 to 88.
  passElevation_ = 8 + 80 * height * height;  // low passes are the common ones
}

void LogSynthesizer::AppendFrame(std::vector<std::uint8_t>& out, std::uint8_t command,
                                 std::span<const std::uint8_t> content) {
  // Only the bytes this frame adds are counted, since out may already hold earlier frames or a
  // partly filled block.
  const std::size_t before = out.size();
  stats_.escapes += AppendKissFrame(out, command, content);
  stats_.bytes += out.size() - before;
  ++stats_.frames;
}

void LogSynthesizer::AppendPointing(std::vector<std::uint8_t>& out) {
  // Fraction of the pass elapsed: 210 s into a 420 s pass gives 0.5, where the sine puts the
  // elevation at its peak.
  const double progress =
      Clamp(static_cast<double>(clock_ - passStart_) / static_cast<double>(passTicks_), 0, 1);
  double azimuth = passAzimuth_ + passSweep_ * progress;
  // Wraps the azimuth into 0 to 360: 350 + 40 = 390 becomes 30.
  azimuth -= 360 * std::floor(azimuth / 360);
  const double elevation = passElevation_ * Sine(kPi * progress);
  const std::string text = PointingText(UtcTimeStamp(clock_), azimuth, elevation, spacecraft_.Illumination());
  const std::vector<std::uint8_t> content(text.begin(), text.end());
  AppendFrame(out, kPointingCommand, content);
  ++stats_.pointingRecords;
  framesToPointing_ = static_cast<int>(random_.Between(3, 6));
}

void LogSynthesizer::AppendBeacon(std::vector<std::uint8_t>& out) {
  // The current sequence number goes into the frame and is then incremented, wrapping from 65535
  // to 0.
  AppendFrame(out, kDataCommand, TelemetryContent(spacecraft_.Sample(), kSpacecraft, sequence_++));
  ++stats_.records;
  --framesToPointing_;
}

// Frames the decoder must reject: other stations' chatter, a neighbouring
// spacecraft's beacon of the same size, and the payload computer's SSID 2.
void LogSynthesizer::AppendForeign(std::vector<std::uint8_t>& out) {
  // Split of the draws: 45 % a text report, 25 % an ack, 20 % a neighbour's beacon with sequence
  // 0x4000, 10 % an SSID 2 beacon that repeats the current sequence without advancing it.
  const double kind = random_.Uniform();
  const auto number = std::to_string(random_.Between(100, 999));
  if (kind < 0.45) {
    AppendFrame(out, kDataCommand, TextFrameContent({"QB3RST", 7}, kGroundStation, "QB3RST-7 hears QT7ORB 5/9 #" + number));
  } else if (kind < 0.70) {
    AppendFrame(out, kDataCommand, TextFrameContent({"QW9LNK", 0}, {"QB3RST", 7}, "ack " + number + " 73"));
  } else if (kind < 0.90) {
    AppendFrame(out, kDataCommand, TelemetryContent(spacecraft_.Sample(), {"QT7ORC", 1}, 0x4000));
  } else {
    AppendFrame(out, kDataCommand, TelemetryContent(spacecraft_.Sample(), {"QT7ORB", 2}, sequence_));
  }
  ++stats_.rejectedFrames;
}

GeneratedLog GenerateLog(const LogOptions& options) {
  GeneratedLog log;
  LogSynthesizer synthesizer(options);
  while (!synthesizer.Done()) synthesizer.AppendNext(log.bytes);
  log.stats = synthesizer.Stats();
  return log;
}

LogStats WriteLogFile(const LogOptions& options, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw std::system_error(errno, std::generic_category(), path);
  // errno is saved before fclose, which may change it.
  const auto fail = [&] {
    const int error = errno;
    std::fclose(file);
    throw std::system_error(error, std::generic_category(), path);
  };
  LogSynthesizer synthesizer(options);
  std::vector<std::uint8_t> block;
  block.reserve(kWriteBlock + 1024);
  while (!synthesizer.Done()) {
    synthesizer.AppendNext(block);
    // A final flush on Done writes the partial last block. If Done is already true before the
    // loop, nothing is written and the file is empty.
    if (block.size() >= kWriteBlock || synthesizer.Done()) {
      if (std::fwrite(block.data(), 1, block.size(), file) != block.size()) fail();
      block.clear();
    }
  }
  // fclose can report write errors still buffered in the stream, so its result is checked too.
  if (std::fclose(file) != 0) throw std::system_error(errno, std::generic_category(), path);
  return synthesizer.Stats();
}

}  // namespace corvane::logsynth
