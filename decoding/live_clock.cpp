/*
 * Turns a system-clock time into UTC text for reception time records and dates, and gives
 * SystemClock a pause that ends early on a stop flag. Both formatters split the time through
 * UtcFields.
 */
#include "live_clock.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>

namespace corvane {

namespace {

// The longest single sleep, so a stop is heard within 50 ms.
constexpr auto kStopCheck = std::chrono::milliseconds(50);

std::tm UtcFields(std::chrono::system_clock::time_point time, int& milliseconds) {
  using namespace std::chrono;
  const auto sinceEpoch = duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
  // Floor, not truncation, keeps milliseconds within 0 to 999 before 1970: -1500 ms gives -2 s and
  // 500 ms.
  auto seconds = floor<std::chrono::seconds>(sinceEpoch);
  milliseconds = static_cast<int>((sinceEpoch - seconds).count());
  const std::time_t whole = static_cast<std::time_t>(seconds.count());
  std::tm fields{};
  ::gmtime_r(&whole, &fields);
  return fields;
}

}  // namespace

bool SystemClock::Sleep(std::chrono::milliseconds pause, const std::atomic<bool>& stop) {
  // On the steady clock, so changes to the system time neither stretch nor cut the pause.
  const auto until = std::chrono::steady_clock::now() + pause;
  for (;;) {
    if (stop.load(std::memory_order_relaxed)) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return true;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, kStopCheck));
  }
}

std::string ReceptionTimeRecord(std::chrono::system_clock::time_point time) {
  int milliseconds = 0;
  const std::tm f = UtcFields(time, milliseconds);
  char text[64];
  std::snprintf(text, sizeof text, "Time: %04d-%02d-%02d %02d:%02d:%02d.%03d UTC", f.tm_year + 1900, f.tm_mon + 1,
                f.tm_mday, f.tm_hour, f.tm_min, f.tm_sec, milliseconds);
  return text;
}

std::string UtcDate(std::chrono::system_clock::time_point time) {
  int milliseconds = 0;
  const std::tm f = UtcFields(time, milliseconds);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", f.tm_year + 1900, f.tm_mon + 1, f.tm_mday);
  return text;
}

}  // namespace corvane
