// The clock of live reception: the time a frame arrived (UTC) and the pauses
// between connection attempts. Tests give their own, so a reconnect's 30 s
// pause takes no time.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

namespace corvane {

class LiveClock {
 public:
  virtual ~LiveClock() = default;
  virtual std::chrono::system_clock::time_point Now() = 0;
  // Waits `pause`, hearing `stop` within 100 ms. False when a stop was heard.
  virtual bool Sleep(std::chrono::milliseconds pause, const std::atomic<bool>& stop) = 0;
};

class SystemClock : public LiveClock {
 public:
  std::chrono::system_clock::time_point Now() override { return std::chrono::system_clock::now(); }
  bool Sleep(std::chrono::milliseconds pause, const std::atomic<bool>& stop) override;
};

// "Time: YYYY-MM-DD HH:MM:SS.mmm UTC": the pointing record that stands for a
// frame's reception time.
std::string ReceptionTimeRecord(std::chrono::system_clock::time_point time);
// "YYYY-MM-DD" of `time` in UTC.
std::string UtcDate(std::chrono::system_clock::time_point time);

}  // namespace corvane
