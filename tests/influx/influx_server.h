// A real InfluxDB 1.x server for the tests: influxd as a plain child
// process on 127.0.0.1, on free ports, with its data in a temporary folder
// and a configuration written at start. It is stopped with the test.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace corvane::test {

struct HttpAnswer {
  long status = 0;  // 0: no answer
  std::string body;
};
HttpAnswer HttpRequest(const std::string& url, const std::string& postBody = {}, bool post = false);

class InfluxServer {
 public:
  explicit InfluxServer(std::filesystem::path folder);
  ~InfluxServer();
  InfluxServer(const InfluxServer&) = delete;
  InfluxServer& operator=(const InfluxServer&) = delete;

  // Starts influxd and waits until it answers; the reason when it cannot.
  std::string Start();
  void Stop();
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Runs an InfluxQL statement; the first result.
  nlohmann::json Query(const std::string& statement, const std::string& database = {}) const;
  // SELECT COUNT(field) of the measurement; -1 when the query failed.
  long long Count(const std::string& database, const std::string& field, const std::string& where = {}) const;
  pid_t Pid() const { return pid_; }

 private:
  std::filesystem::path folder_;
  int port_ = 0;
  int rpcPort_ = 0;
  pid_t pid_ = -1;
};

}  // namespace corvane::test
