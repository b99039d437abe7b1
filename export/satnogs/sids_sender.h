// Posts one SiDS submission to the forwarding server and tells the outbox
// what became of it: taken (2xx), to be tried again (no answer, 429, 5xx)
// or refused for good (any other answer, with the server's words).
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "outbox/outbox.h"

namespace corvane {

class SidsSender {
 public:
  SidsSender(std::string url, std::string caFile) : url_(std::move(url)), caFile_(std::move(caFile)) {}
  DeliveryAnswer operator()(std::string_view form, const std::atomic<bool>& stop) const;

 private:
  std::string url_;
  std::string caFile_;
};

}  // namespace corvane
