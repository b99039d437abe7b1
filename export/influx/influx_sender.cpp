/*
 * Posts line protocol to the target's write URL with libcurl and maps the outcome to a Delivery.
 * operator() first sends a gzipped body while the shared flag allows it; a 415 clears the flag for
 * every copy, and the same points are then posted as plain text. Each Post builds its own curl
 * handle and header list, so concurrent calls share only that flag and the global curl setup the
 * constructor runs once.
 */
#include "influx/influx_sender.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string>

#include "influx/gzip_body.h"

namespace corvane {

namespace {

constexpr long kConnectSeconds = 10;
constexpr long kRequestSeconds = 60;
constexpr std::size_t kKeptAnswerBytes = 500;
constexpr long kUnsupportedMediaType = 415;

void InitialiseCurlOnce() {
  static std::once_flag once;
  // call_once runs the global setup a single time, even when senders are built on several threads.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::size_t KeepAnswer(char* data, std::size_t size, std::size_t count, void* answer) {
  auto& text = *static_cast<std::string*>(answer);
  const std::size_t bytes = size * count;
  // At most the room left below kKeptAnswerBytes is kept: with 480 bytes held and 100 arriving, 20
  // are appended. The full count is still returned, since curl ends a transfer whose write
  // callback returns less.
  text.append(data, std::min(bytes, kKeptAnswerBytes - std::min(text.size(), kKeptAnswerBytes)));
  return bytes;
}

// A request in flight is given up when the outbox closes.
int AbortWhenStopped(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A nonzero return makes curl abort the transfer with an error, which Post reports as Retry.
  return static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

InfluxSender::InfluxSender(InfluxTarget target) : target_(std::move(target)) { InitialiseCurlOnce(); }

DeliveryAnswer InfluxSender::operator()(std::string_view points, const std::atomic<bool>& stop) const {
  if (target_.gzip && serverTakesGzip_->load()) {
    if (const std::optional<std::string> packed = Gzipped(points)) {
      Posted posted = Post(*packed, true, stop);
      // Any status but 415, including 0 when there was no answer, ends the call with the gzipped
      // attempt's result. When Gzipped gives nothing, the points go plain.
      if (posted.status != kUnsupportedMediaType) return std::move(posted.delivery);
      serverTakesGzip_->store(false);
    }
  }
  return Post(points, false, stop).delivery;
}

InfluxSender::Posted InfluxSender::Post(std::string_view body, bool gzipped, const std::atomic<bool>& stop) const {
  const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  // The status stays 0 here, so operator() returns this Retry without a plain retry.
  if (!curl) return {{Delivery::Retry, "cannot start an HTTP request"}};
  CURL* c = curl.get();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/plain; charset=utf-8");
  // Without this curl waits for a "100 Continue" before larger bodies.
  headers = curl_slist_append(headers, "Expect:");
  if (gzipped) headers = curl_slist_append(headers, "Content-Encoding: gzip");
  if (!target_.token.empty()) headers = curl_slist_append(headers, ("Authorization: Token " + target_.token).c_str());
  const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers, curl_slist_free_all);
  std::string answer;
  char reason[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_URL, target_.writeUrl.c_str());
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  // curl does not copy these bytes, so `body` must stay valid through curl_easy_perform, which it
  // does within this call.
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headerList.get());
  if (!target_.user.empty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, target_.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, target_.password.c_str());
  }
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, KeepAnswer);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, reason);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, kRequestSeconds);
  // Signals are not used for time-outs, as several threads may post at once.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // Progress must be on for the transfer-info callback, and with it the stop check, to be called.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, AbortWhenStopped);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &stop);
  const CURLcode result = curl_easy_perform(c);
  if (result != CURLE_OK)
    return {{Delivery::Retry, reason[0] != '\0' ? std::string(reason) : std::string(curl_easy_strerror(result))}};
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // For example, "HTTP 400: " followed by the server's first 500 bytes, trailing line ends and
  // blanks removed.
  const std::string told = "HTTP " + std::to_string(status) + (answer.empty() ? "" : ": " + Trimmed(answer));
  if (status >= 200 && status < 300) return {{Delivery::Accepted, told}, status};
  // A 429 or 5xx is worth another try. Any other status, such as 401 or 404, is refused for good.
  if (status == 429 || status >= 500) return {{Delivery::Retry, told}, status};
  return {{Delivery::Refused, told}, status};
}

}  // namespace corvane
