/*
 * Runs a throwaway influxd for tests and talks to it over HTTP through libcurl. The constructor
 * fixes a folder and two loopback ports. Start writes a configuration into the folder, forks
 * influxd with its output appended to influxd.log, and polls /ping until it answers, exits or 20 s
 * pass. Stop sends SIGTERM and reaps the child; the destructor calls it, and since the ports and
 * folder stay fixed, Start after Stop brings back the same server with the same data. Query and
 * Count send InfluxQL to /query and read the JSON answer.
 */
#include "influx_server.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace corvane::test {

namespace {

// Binds port 0 on loopback so the kernel picks a free port, reads the number back and closes the
// socket; influxd binds that number later.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

// libcurl write callback: appends each chunk to the std::string given as CURLOPT_WRITEDATA and
// returns the full byte count, as libcurl expects for a chunk that was taken.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

// Returns the first executable influxd found in PATH, or "" if none. A missing PATH falls back to
// two system folders.
std::string FindInfluxd() {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/usr/sbin";
  // <= lets the last entry be tried. find returns npos past the last ':', and min turns that into
  // the end of the string, so "/a:/b" tries "/a/influxd" and then "/b/influxd".
  for (std::size_t start = 0; start <= folders.size();) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::string candidate = folders.substr(start, end - start) + "/influxd";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    // After the last entry, start exceeds size and the loop ends.
    start = end + 1;
  }
  return {};
}

}  // namespace

// status stays 0 when the transfer fails (for example, a refused connection while the server is
// down), because the code is read only on CURLE_OK.
HttpAnswer HttpRequest(const std::string& url, const std::string& postBody, bool post) {
  HttpAnswer answer;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  if (post) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // Without a given size, libcurl takes the body up to its first NUL byte.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postBody.c_str());
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
  // Keeps libcurl from using signals for its timeout, which matters in threaded test processes.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  curl_easy_cleanup(curl);
  return answer;
}

InfluxServer::InfluxServer(std::filesystem::path folder) : folder_(std::move(folder)) {
  std::filesystem::create_directories(folder_);
  // The ports are chosen once, so a restart after Stop listens where clients already point.
  port_ = FreePort();
  rpcPort_ = FreePort();
}

InfluxServer::~InfluxServer() { Stop(); }

std::string InfluxServer::Start() {
  const std::string influxd = FindInfluxd();
  if (influxd.empty()) return "influxd not found: install the Debian package influxdb (scripts/install-deps.sh)";
  const std::filesystem::path config = folder_ / "influxd.conf";
  // HTTP and RPC are bound to loopback on the chosen ports, and meta, data and WAL go under the
  // folder. Reporting, monitoring, continuous queries and subscribers are switched off.
  std::ofstream(config) << "reporting-disabled = true\n"
                        << "bind-address = \"127.0.0.1:" << rpcPort_ << "\"\n"
                        << "[meta]\n  dir = \"" << (folder_ / "meta").string() << "\"\n"
                        << "[data]\n  dir = \"" << (folder_ / "data").string() << "\"\n"
                        << "  wal-dir = \"" << (folder_ / "wal").string() << "\"\n  query-log-enabled = false\n"
                        << "[http]\n  bind-address = \"127.0.0.1:" << port_ << "\"\n  log-enabled = false\n"
                        << "[monitor]\n  store-enabled = false\n"
                        << "[continuous_queries]\n  enabled = false\n"
                        << "[subscriber]\n  enabled = false\n";
  const std::string log = (folder_ / "influxd.log").string();
  pid_ = ::fork();
  // In the child, stdout and stderr go to the log before exec. _exit(127) runs only if exec fails,
  // and skips the parent's exit handlers.
  if (pid_ == 0) {
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    ::execl(influxd.c_str(), "influxd", "-config", config.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < limit) {
    // A 204 from /ping means the server is ready.
    if (HttpRequest(Base() + "/ping").status == 204) return {};
    int status = 0;
    // WNOHANG notices a child that exited early without blocking the poll.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child is already reaped, so -1 keeps Stop from signalling that pid.
      pid_ = -1;
      return "influxd ended at start; see " + log;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // On timeout the child is killed and reaped before the reason is returned.
  Stop();
  return "influxd did not answer on " + Base() + " within 20 s; see " + log;
}

void InfluxServer::Stop() {
  // Nothing runs before Start, after Stop, or once an early exit was reaped.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

nlohmann::json InfluxServer::Query(const std::string& statement, const std::string& database) const {
  CURL* curl = curl_easy_init();
  // curl_easy_escape needs a handle, so one is made only for escaping the statement.
  char* q = curl_easy_escape(curl, statement.c_str(), static_cast<int>(statement.size()));
  std::string url = Base() + "/query?q=" + q;
  curl_free(q);
  curl_easy_cleanup(curl);
  if (!database.empty()) url += "&db=" + database;
  // CREATE and DROP statements go as POST, all others as GET.
  const HttpAnswer answer = HttpRequest(url, "", statement.starts_with("CREATE") || statement.starts_with("DROP"));
  const nlohmann::json json = nlohmann::json::parse(answer.body, nullptr, false);
  // Parsing without exceptions marks bad JSON as discarded; both that and a missing "results" give
  // an object whose "error" holds the raw body.
  if (json.is_discarded() || !json.contains("results")) return nlohmann::json::object({{"error", answer.body}});
  return json["results"][0];
}

// The measurement is fixed to qt7orb1 and where is pasted in as InfluxQL. No "series" means no
// points (0), unless there is an "error" (-1). Column 0 of the row is the time, so the count is
// column 1.
long long InfluxServer::Count(const std::string& database, const std::string& field, const std::string& where) const {
  const nlohmann::json result =
      Query("SELECT COUNT(" + field + ") FROM qt7orb1" + (where.empty() ? "" : " WHERE " + where), database);
  if (!result.contains("series")) return result.contains("error") ? -1 : 0;
  return result["series"][0]["values"][0][1].get<long long>();
}

}  // namespace corvane::test
