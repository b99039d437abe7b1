// Fetches a spacecraft's frames from SatNOGS DB's telemetry API into a JSON
// file, page by page:
//   GET {base}/api/telemetry/?satellite=NORAD[&start=ISO][&end=ISO]&format=json
// with "Authorization: Token KEY"; each answer is a JSON array of frames and,
// while more remain, names the next page in a `Link: <URL>; rel="next"`
// header, which is followed as given.
//
// Each page is appended to the file as it arrives, an array after the
// arrays before it, which the JSON export reader reads as one. A file that
// holds frames already is continued: only frames from its newest time on
// are asked for, and those it holds are not written again.
//
// HTTP 429 waits as Retry-After says (60 s without it); 5xx and answers cut
// short are tried again after 1, 2, 4, 8 s, five tries a page; any other
// answer ends the fetch with the server's words.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace corvane {

struct FetchRequest {
  std::string baseUrl;  // "https://db.satnogs.org"
  std::string noradId;
  std::optional<std::int64_t> sinceMs, untilMs;
  std::string token;    // empty: none is sent
  std::string caFile;   // empty: the system's authorities
  std::string outPath;
  std::chrono::milliseconds firstRetryWait{1000};
  int triesPerPage = 5;
  const std::atomic<bool>* stop = nullptr;
};

struct FetchProgress {
  std::uint64_t pages = 0;
  std::uint64_t frames = 0;   // written to the file
  std::uint64_t skipped = 0;  // already held
};

struct FetchHooks {
  std::function<void(const FetchProgress&)> progress;  // after each page
  std::function<void(const std::string&)> notice;      // a wait, a retry, a continued file
};

struct FetchResult {
  FetchProgress progress;
  std::string error;  // empty on success
};

FetchResult FetchTelemetry(const FetchRequest& request, const FetchHooks& hooks);

// The first page's URL.
std::string FirstPageUrl(const FetchRequest& request, std::optional<std::int64_t> startMs);

// The URL of a `Link` header value's rel="next" entry; empty when none.
std::string NextPageUrl(const std::string& link);

}  // namespace corvane
