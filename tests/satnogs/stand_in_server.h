// A stand-in for SatNOGS DB on 127.0.0.1 (port chosen by the system): it
// reads each HTTP/1.1 request whole, hands it to the test's handler and
// writes the handler's answer, one connection at a time, each closed after
// its answer. With a certificate and key it speaks HTTPS.
#pragma once

#include <openssl/ssl.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvane::test {

struct StandInRequest {
  std::string method;
  std::string target;  // path and query, as sent
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  // The value of `name` in the query or a form body; empty when absent.
  std::string Param(const std::string& name) const;
};

struct StandInAnswer {
  int status = 200;
  std::vector<std::string> headers;  // "Name: value"
  std::string body;
  // Sends the headers and half the body, then closes: an answer cut short.
  bool cutMidBody = false;
};

using StandInHandler = std::function<StandInAnswer(const StandInRequest&)>;

class StandInServer {
 public:
  // HTTPS when `certificate` and `key` (PEM files) are given.
  explicit StandInServer(StandInHandler handler, const std::string& certificate = {}, const std::string& key = {});
  ~StandInServer();
  StandInServer(const StandInServer&) = delete;
  StandInServer& operator=(const StandInServer&) = delete;

  int Port() const { return port_; }
  std::string Base() const;  // "http://127.0.0.1:PORT" or https
  std::vector<StandInRequest> Requests();

 private:
  void Run();
  void Serve(int fd);

  StandInHandler handler_;
  SSL_CTX* tls_ = nullptr;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<StandInRequest> requests_;
  std::thread thread_;
};

// Percent-decoding of a query or form value ("+" is a blank).
std::string Unescaped(const std::string& text);

}  // namespace corvane::test
