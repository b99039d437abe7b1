// Limits of channel values: below a low limit or above a high one a value
// is out of limits, red beyond a red limit, yellow beyond a yellow one. A
// value exactly on a limit is within it.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "channel_table.h"

namespace corvane {

enum class LimitLevel : std::uint8_t { Within, Yellow, Red };

// Which limit a value crossed. NotANumber: the channel has limits and its
// value is NaN, which no limit can be compared with; such a value counts as
// red, as a sensor that gives no number is worth a look.
enum class LimitCrossed : std::uint8_t { None, LowRed, LowYellow, HighYellow, HighRed, NotANumber };

// "LOW_RED", "LOW_YELLOW", "HIGH_YELLOW", "HIGH_RED", "NAN"; empty for None.
std::string_view LimitCrossedName(LimitCrossed crossed);

// The four limits of a channel in the order of a limits file's line; NaN
// where a limit is not set.
struct ChannelLimits {
  double lowRed = NAN;
  double lowYellow = NAN;
  double highYellow = NAN;
  double highRed = NAN;

  bool Any() const {
    return !std::isnan(lowRed) || !std::isnan(lowYellow) || !std::isnan(highYellow) || !std::isnan(highRed);
  }
};

struct LimitCheck {
  LimitLevel level = LimitLevel::Within;
  LimitCrossed crossed = LimitCrossed::None;
  double limit = NAN;  // the limit crossed; NaN for None and NotANumber
};

// A red limit wins over a yellow one; infinities compare as numbers.
inline LimitCheck CheckValue(const ChannelLimits& limits, double value) {
  // Comparisons with a NaN limit are false: an unset limit is never crossed.
  if (value < limits.lowRed) return {LimitLevel::Red, LimitCrossed::LowRed, limits.lowRed};
  if (value > limits.highRed) return {LimitLevel::Red, LimitCrossed::HighRed, limits.highRed};
  if (value < limits.lowYellow) return {LimitLevel::Yellow, LimitCrossed::LowYellow, limits.lowYellow};
  if (value > limits.highYellow) return {LimitLevel::Yellow, LimitCrossed::HighYellow, limits.highYellow};
  if (std::isnan(value) && limits.Any()) return {LimitLevel::Red, LimitCrossed::NotANumber, NAN};
  return {};
}

// The limits of every channel index; most channels have none.
class LimitSet {
 public:
  void Set(int channel, const ChannelLimits& limits);
  const ChannelLimits& Of(int channel) const { return limits_[static_cast<std::size_t>(channel)]; }
  // The channels with at least one limit, ascending.
  const std::vector<int>& Limited() const { return limited_; }
  bool Empty() const { return limited_.empty(); }

 private:
  std::array<ChannelLimits, kChannelSlots> limits_{};
  std::vector<int> limited_;
};

}  // namespace corvane
