// Sends one request of points to InfluxDB's write endpoint over HTTP and
// tells the outbox what became of it: taken (2xx), to be tried again (no
// answer, 429, 5xx) or refused for good (any other answer).
#pragma once

#include <atomic>
#include <string_view>

#include "influx/influx_target.h"
#include "outbox/outbox.h"

namespace corvane {

class InfluxSender {
 public:
  explicit InfluxSender(InfluxTarget target);
  DeliveryAnswer operator()(std::string_view points, const std::atomic<bool>& stop) const;

 private:
  InfluxTarget target_;
};

}  // namespace corvane
