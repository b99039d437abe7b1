/*
 * Names a crossed limit for output and keeps LimitSet's sorted list of limited channels in step
 * with its array of limits.
 */
#include "channel_limits.h"

#include <algorithm>

namespace corvane {

std::string_view LimitCrossedName(LimitCrossed crossed) {
  switch (crossed) {
    case LimitCrossed::LowRed: return "LOW_RED";
    case LimitCrossed::LowYellow: return "LOW_YELLOW";
    case LimitCrossed::HighYellow: return "HIGH_YELLOW";
    case LimitCrossed::HighRed: return "HIGH_RED";
    case LimitCrossed::NotANumber: return "NAN";
    case LimitCrossed::None: break;
  }
  return {};
}

void LimitSet::Set(int channel, const ChannelLimits& limits) {
  limits_[static_cast<std::size_t>(channel)] = limits;
  const auto at = std::lower_bound(limited_.begin(), limited_.end(), channel);
  const bool listed = at != limited_.end() && *at == channel;
  // lower_bound keeps limited_ ascending and free of duplicates. Setting all four limits to NaN
  // removes the channel, so Limited() holds exactly the channels whose limits report Any().
  if (limits.Any() && !listed) limited_.insert(at, channel);
  if (!limits.Any() && listed) limited_.erase(at);
}

}  // namespace corvane
