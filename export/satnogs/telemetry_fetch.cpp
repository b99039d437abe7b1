/*
 * Downloads a satellite's telemetry page by page into a file opened for appending. Fetch::Run
 * first reads what the file already holds, moves the start time up to its newest frame and opens
 * the file. It then loops: Get fetches a page with its waits and retries, NewFramesOf drops frames
 * already held, the rest is appended and progress reported, and the Link header picks the next
 * page. Fetch keeps the request and hooks by reference, so it lives only within FetchTelemetry's
 * call. result_ collects the counts and the error, and every way out returns it.
 */
#include "satnogs/telemetry_fetch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <thread>

#include <nlohmann/json.hpp>

#include "satnogs/held_frames.h"
#include "satnogs/iso_utc.h"
#include "satnogs/http_exchange.h"
#include "satnogs/satnogs_token.h"
#include "system_reason.h"

namespace corvane {

namespace {

constexpr std::size_t kQuotedAnswerChars = 200;
constexpr std::chrono::seconds kDefaultRateWait{60};

std::string Quoted(const std::string& body) {
  std::string text = body.substr(0, kQuotedAnswerChars);
  for (char& c : text)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  // Line breaks and tabs become spaces so the message stays on one line; a 500-character body
  // shows its first 200 characters followed by an ellipsis inside the quotes.
  return text.empty() ? "(an empty answer)" : "\"" + text + (body.size() > kQuotedAnswerChars ? "…\"" : "\"");
}

// Sleeps `pause`, waking early for a stop; false when stopped.
bool Pause(std::chrono::milliseconds pause, const std::atomic<bool>* stop) {
  const auto end = std::chrono::steady_clock::now() + pause;
  while (std::chrono::steady_clock::now() < end) {
    if (stop != nullptr && stop->load()) return false;
    // Sleeps in steps of at most 100 ms so a stop is seen within about a tenth of a second; the
    // last step is only the time still left.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        std::chrono::milliseconds(100), end - std::chrono::steady_clock::now()));
  }
  // A stop set during the final step still counts as stopped.
  return stop == nullptr || !stop->load();
}

std::chrono::seconds RetryAfter(const std::string& value) {
  long long seconds = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  // Only a plain count of seconds is taken: "120" gives 120 s and "5000" is capped at 3600 s,
  // while "-1", "12abc" or a date give the 60 s default.
  if (value.empty() || error != std::errc() || end != value.data() + value.size() || seconds < 0)
    return kDefaultRateWait;  // an HTTP date, or nothing
  return std::chrono::seconds(std::min(seconds, 3600LL));
}

// "https://host:port" of a URL.
std::string_view OriginOf(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  return url.substr(0, url.find('/', scheme + 3));
}

class TelemetryFile {
 public:
  explicit TelemetryFile(const std::string& path) : path_(path) {
    // O_APPEND puts each page after what the file holds, so a continued fetch keeps the earlier
    // frames; 0644 applies only when the file is created.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) error_ = "cannot write " + path + ": " + SystemReason(errno);
  }
  ~TelemetryFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  const std::string& Error() const { return error_; }
  bool Append(const std::string& text) {
    std::size_t written = 0;
    // write may take fewer bytes than asked, so the loop goes on until all are written; an
    // interrupted call is simply repeated.
    while (written < text.size()) {
      const ssize_t n = ::write(fd_, text.data() + written, text.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error_ = "cannot write " + path_ + ": " + SystemReason(errno);
        return false;
      }
      written += static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  std::string path_;
  int fd_ = -1;
  std::string error_;
};

class Fetch {
 public:
  Fetch(const FetchRequest& request, const FetchHooks& hooks) : request_(request), hooks_(hooks) {}

  FetchResult Run() {
    // The held frames are read before the file is opened, and a file that cannot be read that way
    // is never appended to.
    held_ = ReadHeldFrames(request_.outPath);
    if (!held_.error.empty()) return Failed(held_.error + "; fetch into another file");
    std::optional<std::int64_t> start = request_.sinceMs;
    // The start only moves forward. With sinceMs at 10:00 and the file's newest frame at 12:00,
    // the fetch starts at 12:00, and the frames the file already holds are then dropped by
    // NewFramesOf.
    if (held_.newestMs && (!start || *held_.newestMs > *start)) {
      start = held_.newestMs;
      Tell(request_.outPath + " holds frames up to " + IsoUtc(*held_.newestMs) + ": fetching from there on");
    }
    TelemetryFile file(request_.outPath);
    if (!file.Error().empty()) return Failed(file.Error());
    std::string url = FirstPageUrl(request_, start);
    while (!url.empty()) {
      // Pages are numbered from 1 in messages; the count rises only after a page is written.
      const std::uint64_t page = result_.progress.pages + 1;
      HttpReply reply;
      // On failure or stop, Get has already put the reason in result_.
      if (!Get(url, page, reply)) return result_;
      // Parsing with exceptions off yields a discarded value instead of throwing on a malformed
      // body.
      nlohmann::json frames = nlohmann::json::parse(reply.body, nullptr, false);
      if (frames.is_discarded() || !frames.is_array())
        return Failed(PageName(url, page) + ": not a JSON array of frames: " + Quoted(reply.body));
      // A page whose frames are all held produces an empty string and writes nothing.
      if (!file.Append(NewFramesOf(frames))) return Failed(file.Error());
      ++result_.progress.pages;
      if (hooks_.progress) hooks_.progress(result_.progress);
      const std::string previous = url;
      url.clear();
      // The first Link header that has a rel="next" entry wins; when none has one, url stays empty
      // and the loop ends.
      for (const std::string& link : reply.links)
        if (url.empty()) url = NextPageUrl(link);
      // The token goes to the server asked, never to one a header names.
      if (!url.empty() && OriginOf(url) != OriginOf(request_.baseUrl))
        return Failed(PageName(previous, page) + ": the next page lies on another server (" + url +
                      "); not followed, so that the token goes nowhere else");
    }
    return result_;
  }

 private:
  // The answer of one page, after waits and retries; false once the fetch
  // has failed (result_ says why).
  bool Get(const std::string& url, std::uint64_t page, HttpReply& reply) {
    HttpCall call;
    call.url = url;
    call.headers = {"Accept: application/json"};
    if (!request_.token.empty()) call.headers.push_back("Authorization: Token " + request_.token);
    call.caFile = request_.caFile;
    call.stop = request_.stop;
    // The wait doubles after each transient failure: with 1000 ms and five tries, the waits before
    // tries 2 to 5 are 1, 2, 4 and 8 s.
    auto wait = request_.firstRetryWait;
    for (int tries = 1;;) {
      reply = Exchange(call);
      // The stop is checked right after the exchange, so a stop during a request ends as "stopped"
      // rather than as a retry.
      if (Stopped()) return false;
      if (reply.status >= 200 && reply.status < 300) return true;
      const std::string where = PageName(url, page);
      // A 429 does not count against triesPerPage; the page is asked for again as long as the
      // server says to wait.
      if (reply.status == 429) {
        const std::chrono::seconds pause = RetryAfter(reply.retryAfter);
        Tell(where + ": HTTP 429 (too many requests); waiting " + std::to_string(pause.count()) + " s");
        if (!Pause(pause, request_.stop)) return !Stopped();
        continue;
      }
      // A certificate failure is final and is checked before the status, with a hint about the CA
      // file.
      if (reply.untrusted) {
        Failed(where + ": " + reply.failure + " (a server with a certificate of a private authority needs --ca-file FILE)");
        return false;
      }
      if (reply.status == 401 || reply.status == 403) {
        Failed(where + ": HTTP " + std::to_string(reply.status) + ": " +
               (request_.token.empty() ? "no API token was given; " : "the API token was refused; ") +
               SatnogsTokenHelp() + " (" + Quoted(reply.body) + ")");
        return false;
      }
      // Status 0, meaning no answer, and 5xx are retried; any other status, such as 404, ends the
      // fetch at once.
      const bool transient = reply.status == 0 || reply.status >= 500;
      const std::string what = reply.status == 0 ? reply.failure
                                                 : "HTTP " + std::to_string(reply.status) + " " + Quoted(reply.body);
      if (!transient) {
        Failed(where + ": " + what);
        return false;
      }
      if (tries >= request_.triesPerPage) {
        Failed(where + ": " + what + " (" + std::to_string(tries) + " tries); " +
               std::to_string(result_.progress.frames) + " frames of the pages before are in " + request_.outPath);
        return false;
      }
      Tell(where + ": " + what + "; trying again in " + std::to_string(wait.count()) + " ms");
      if (!Pause(wait, request_.stop)) return !Stopped();
      wait *= 2;
      ++tries;
    }
  }

  // The page as written to the file: its frames without those held already.
  std::string NewFramesOf(const nlohmann::json& frames) {
    nlohmann::json fresh = nlohmann::json::array();
    for (const nlohmann::json& entry : frames) {
      if (held_.Holds(entry)) {
        ++result_.progress.skipped;
        continue;
      }
      fresh.push_back(entry);
    }
    result_.progress.frames += fresh.size();
    // Each page with new frames becomes one JSON array on its own line, so the file holds a run of
    // arrays.
    return fresh.empty() ? std::string() : fresh.dump() + "\n";
  }

  static std::string PageName(const std::string& url, std::uint64_t page) {
    return "page " + std::to_string(page) + " (" + url + ")";
  }

  bool Stopped() {
    if (request_.stop == nullptr || !request_.stop->load()) return false;
    // An earlier failure's reason is not overwritten by "stopped".
    if (result_.error.empty()) result_.error = "stopped";
    return true;
  }
  FetchResult Failed(const std::string& why) {
    result_.error = why;
    return result_;
  }
  void Tell(const std::string& what) const {
    if (hooks_.notice) hooks_.notice(what);
  }

  const FetchRequest& request_;
  const FetchHooks& hooks_;
  HeldFrames held_;
  FetchResult result_;
};

}  // namespace

std::string FirstPageUrl(const FetchRequest& request, std::optional<std::int64_t> startMs) {
  std::string url = request.baseUrl + "/api/telemetry/?satellite=" + request.noradId;
  if (startMs) url += "&start=" + IsoUtc(*startMs);
  if (request.untilMs) url += "&end=" + IsoUtc(*request.untilMs);
  return url + "&format=json";
}

// Walks the entries, each "<URL>" followed by its parameters up to the next "<". For `<a>;
// rel="prev", <b>; rel="next"`, the first entry's parameters lack rel next, the walk moves on to
// "<b>", and the result is "b".
std::string NextPageUrl(const std::string& link) {
  std::string_view rest = link;
  while (!rest.empty()) {
    const std::size_t open = rest.find('<');
    // When there is no "<" left, close stays npos and the walk ends with empty.
    const std::size_t close = open == std::string_view::npos ? open : rest.find('>', open);
    if (close == std::string_view::npos) return {};
    const std::string_view target = rest.substr(open + 1, close - open - 1);
    const std::size_t nextEntry = rest.find('<', close);
    const std::string_view params = rest.substr(close + 1, nextEntry == std::string_view::npos ? nextEntry : nextEntry - close - 1);
    if (params.find("rel=\"next\"") != std::string_view::npos || params.find("rel=next") != std::string_view::npos)
      return std::string(target);
    if (nextEntry == std::string_view::npos) return {};
    rest.remove_prefix(nextEntry);
  }
  return {};
}

// A fresh Fetch per call, so no held frames or counts carry over from one fetch to the next.
FetchResult FetchTelemetry(const FetchRequest& request, const FetchHooks& hooks) { return Fetch(request, hooks).Run(); }

}  // namespace corvane
