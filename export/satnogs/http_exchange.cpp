/*
 * Runs one blocking libcurl request. Headers come from the call, and a body sink keeps the body up
 * to a cap. A header sink keeps only the final answer's Link and Retry-After values, and a
 * progress callback aborts the request once the caller's stop flag turns true. A transport failure
 * fills failure and untrusted and leaves status 0; otherwise the status is read after the
 * transfer.
 */
#include "satnogs/http_exchange.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <string_view>

namespace corvane {

namespace {

constexpr long kConnectSeconds = 15;

struct Received {
  HttpReply* reply;
  std::size_t keptBodyBytes;
};

std::size_t TakeBody(char* data, std::size_t size, std::size_t count, void* received) {
  auto& into = *static_cast<Received*>(received);
  const std::size_t bytes = size * count;
  // Bytes beyond keptBodyBytes are dropped but still reported as taken, since returning less would
  // make curl fail the transfer. With a cap of 10, 8 bytes kept and a 5-byte chunk, it appends 2
  // and returns 5.
  const std::size_t room = into.keptBodyBytes - std::min(into.reply->body.size(), into.keptBodyBytes);
  into.reply->body.append(data, std::min(bytes, room));
  return bytes;
}

bool StartsWithName(std::string_view line, std::string_view name) {
  // A name matches in any case only when a colon follows it directly, so "Linked: x" does not
  // count as Link.
  if (line.size() <= name.size() || line[name.size()] != ':') return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(line[i])) != std::tolower(static_cast<unsigned char>(name[i])))
      return false;
  return true;
}

std::string ValueAfter(std::string_view line, std::string_view name) {
  std::string_view value = line.substr(name.size() + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) value.remove_suffix(1);
  return std::string(value);
}

// Headers of every answer curl sees; a redirect's are dropped with it.
std::size_t TakeHeader(char* data, std::size_t size, std::size_t count, void* reply) {
  auto& into = *static_cast<HttpReply*>(reply);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    into.links.clear();
    into.retryAfter.clear();
  } else if (StartsWithName(line, "Link")) {
    into.links.push_back(ValueAfter(line, "Link"));
  } else if (StartsWithName(line, "Retry-After")) {
    into.retryAfter = ValueAfter(line, "Retry-After");
  }
  return size * count;
}

int AbortWhenStopped(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A non-zero return makes curl abort the transfer; without a stop flag it never aborts.
  return stop != nullptr && static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

}  // namespace

HttpReply Exchange(const HttpCall& call) {
  static std::once_flag once;
  // libcurl's global setup runs once per process, before any handle is made.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  HttpReply reply;
  const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    reply.failure = "cannot start an HTTP request";
    return reply;
  }
  CURL* c = curl.get();
  curl_slist* headers = nullptr;
  for (const std::string& header : call.headers) headers = curl_slist_append(headers, header.c_str());
  // An empty "Expect:" header keeps curl from waiting for a 100 Continue before it sends a POST
  // body.
  headers = curl_slist_append(headers, "Expect:");
  const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers, curl_slist_free_all);
  Received received{&reply, call.keptBodyBytes};
  char reason[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_URL, call.url.c_str());
  // Only the web's own schemes: a Link header cannot send us to a file.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  if (call.post) {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // curl does not copy this buffer, so call.body must stay unchanged until curl_easy_perform
    // returns below.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, call.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(call.body.size()));
  }
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headerList.get());
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!call.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, call.caFile.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, TakeBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &received);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, TakeHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &reply);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, reason);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, call.timeoutSeconds);
  // No signals are used, so timeouts also work off the main thread.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // An empty string offers every encoding curl supports, and curl decodes the body before TakeBody
  // sees it.
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  // Progress reporting must be on, or the stop callback is never called.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, AbortWhenStopped);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, call.stop);
  const CURLcode result = curl_easy_perform(c);
  if (result != CURLE_OK) {
    reply.failure = reason[0] != '\0' ? std::string(reason) : std::string(curl_easy_strerror(result));
    reply.untrusted = result == CURLE_PEER_FAILED_VERIFICATION || result == CURLE_SSL_CACERT_BADFILE ||
                      result == CURLE_SSL_CERTPROBLEM;
    return reply;
  }
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
  return reply;
}

}  // namespace corvane
