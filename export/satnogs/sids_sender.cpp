/*
 * Builds one form POST from the stored URL and CA file and sends it with Exchange. It sorts the
 * reply into accepted, retry or refused, and carries the status and the trimmed answer body as the
 * note.
 */
#include "satnogs/sids_sender.h"

#include "satnogs/http_exchange.h"

namespace corvane {

namespace {

constexpr long kRequestSeconds = 30;
constexpr std::size_t kKeptAnswerBytes = 500;

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

DeliveryAnswer SidsSender::operator()(std::string_view form, const std::atomic<bool>& stop) const {
  HttpCall call;
  call.url = url_;
  call.post = true;
  call.body = std::string(form);
  call.headers = {"Content-Type: application/x-www-form-urlencoded"};
  call.caFile = caFile_;
  call.timeoutSeconds = kRequestSeconds;
  call.keptBodyBytes = kKeptAnswerBytes;
  call.stop = &stop;
  const HttpReply reply = Exchange(call);
  // Status 0 means no HTTP answer arrived, so the exchange's own failure text is kept and the form
  // is offered again.
  if (reply.status == 0) return {Delivery::Retry, reply.failure};
  const std::string told =
      "HTTP " + std::to_string(reply.status) + (reply.body.empty() ? "" : ": " + Trimmed(reply.body));
  if (reply.status >= 200 && reply.status < 300) return {Delivery::Accepted, told};
  // 429 and server errors are passing states worth another try; any other status, such as 400 or
  // 404, is final.
  if (reply.status == 429 || reply.status >= 500) return {Delivery::Retry, told};
  return {Delivery::Refused, told};
}

}  // namespace corvane
