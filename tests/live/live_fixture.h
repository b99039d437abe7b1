// Pieces shared by the live-reception tests: a clock the test controls, the
// frames of a generated log, and decoding a byte source on a thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fake_tnc.h"
#include "live_clock.h"
#include "input_feed.h"
#include "log_decoder.h"
#include "logsynth.h"

namespace corvane::test {

// Every Now() is one millisecond after the previous; Sleep() returns at once
// and notes the pause.
class FakeClock : public LiveClock {
 public:
  explicit FakeClock(std::chrono::system_clock::time_point start) : next_(start) {}
  std::chrono::system_clock::time_point Now() override {
    const std::lock_guard lock(mutex_);
    const auto now = next_;
    next_ += std::chrono::milliseconds(1);
    return now;
  }
  bool Sleep(std::chrono::milliseconds pause, const std::atomic<bool>& stop) override {
    std::function<void()> hook;
    {
      const std::lock_guard lock(mutex_);
      pauses_.push_back(pause);
      hook = onSleep;
    }
    if (hook) hook();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return !stop.load();
  }
  void JumpTo(std::chrono::system_clock::time_point time) {
    const std::lock_guard lock(mutex_);
    next_ = time;
  }
  std::vector<std::chrono::milliseconds> Pauses() {
    const std::lock_guard lock(mutex_);
    return pauses_;
  }
  std::function<void()> onSleep;  // set before the source runs

 private:
  std::mutex mutex_;
  std::chrono::system_clock::time_point next_;
  std::vector<std::chrono::milliseconds> pauses_;
};

inline std::chrono::system_clock::time_point UtcTime(int year, int month, int day, int h, int m, int s, int ms) {
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(
      logsynth::TicksOf(year, month, day, h, m, s) / (logsynth::kTicksPerSecond / 1000) + ms));
}

// The KISS frames of a generated log, one per entry; without its pointing
// records when `withPointing` is false (a TNC sends none).
inline std::vector<Bytes> LogFrames(std::uint64_t records, bool withPointing, std::uint64_t seed = 3) {
  logsynth::LogSynthesizer synth({records, 0, seed});
  std::vector<Bytes> frames;
  while (!synth.Done()) {
    Bytes frame;
    synth.AppendNext(frame);
    if (withPointing || frame.size() < 2 || frame[1] != logsynth::kPointingCommand) frames.push_back(std::move(frame));
  }
  return frames;
}

inline Bytes Joined(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Decodes a live source on a thread of its own until Stop().
class LiveDecode {
 public:
  LiveDecode(Records& records, ByteSource& source, DecodeObserver* observer = nullptr,
             LogDecoder::ReceptionClock stamps = {})
      : decoder_(records, observer) {
    if (stamps) decoder_.StampReceptionTimes(std::move(stamps));
    thread_ = std::thread(
        [this, &source] { summary_ = DecodeSource(decoder_, source, "live", stop_, SourceReading{InputForm::Kiss}); });
  }
  ~LiveDecode() { Stop(); }
  const FileSummary& Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return summary_;
  }

 private:
  std::atomic<bool> stop_{false};
  LogDecoder decoder_;
  FileSummary summary_;
  std::thread thread_;
};

// Waits up to 20 s for `done`.
inline bool WaitFor(const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Record n of both stores holds the same frame and values.
inline void ExpectSameRecords(const Records& got, const Records& expected, bool sameUtc) {
  ASSERT_EQ(got.RecordCount(), expected.RecordCount());
  for (std::int64_t n = 1; n <= got.RecordCount(); ++n) {
    const TelemetryRecord a = got.At(n), b = expected.At(n);
    ASSERT_EQ(a.HexDump(), b.HexDump()) << "record " << n;
    const auto va = a.Values(), vb = b.Values();
    for (std::size_t i = 0; i < va.size(); ++i)
      if (!(std::isnan(va[i]) && std::isnan(vb[i]))) {
        ASSERT_EQ(va[i], vb[i]) << "record " << n << " channel " << i;
      }
    if (sameUtc) {
      ASSERT_EQ(a.Utc(), b.Utc()) << "record " << n;
    }
  }
}

}  // namespace corvane::test
