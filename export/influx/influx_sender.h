// Sends one request of points to InfluxDB's write endpoint over HTTP and
// tells the outbox what became of it: taken (2xx), to be tried again (no
// answer, 429, 5xx) or refused for good (any other answer). Bodies go
// gzipped (InfluxDB 1.x and 2.x take "Content-Encoding: gzip") unless the
// target says not to; a server that answers 415 Unsupported Media Type gets
// plain text from then on. One sender may post from several threads at once.
#pragma once

#include <atomic>
#include <memory>
#include <string_view>

#include "influx/influx_target.h"
#include "outbox/outbox.h"

namespace corvane {

class InfluxSender {
 public:
  explicit InfluxSender(InfluxTarget target);
  DeliveryAnswer operator()(std::string_view points, const std::atomic<bool>& stop) const;

 private:
  struct Posted {
    DeliveryAnswer delivery;
    long status = 0;  // the HTTP status, 0 without an answer
  };
  Posted Post(std::string_view body, bool gzipped, const std::atomic<bool>& stop) const;

  InfluxTarget target_;
  // Shared by the copies the outbox keeps of this sender.
  std::shared_ptr<std::atomic<bool>> serverTakesGzip_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace corvane
