/*
 * Serves HTTP/1.1 on loopback, over TLS when a certificate is loaded, for tests that need a
 * server. The constructor binds a port the system picks and starts one thread whose Run loop polls
 * the listening socket and serves each accepted connection itself, so connections are handled one
 * after another. Serve wraps the socket in a Connection, ReadRequest gathers the head and a
 * Content-Length body, a copy goes into requests_ under mutex_ for Requests(), and the handler's
 * answer is written with Content-Length and Connection: close. Param reads query and form pairs
 * through Unescaped. The destructor sets stop_ and joins the thread.
 */
#include "stand_in_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>

#include <cctype>
#include <stdexcept>

namespace corvane::test {

namespace {

// One accepted connection, plain or TLS.
class Connection {
 public:
  // The Connection owns fd and closes it in its destructor. With TLS the handshake runs here, and
  // a failure is only recorded, so Serve drops the connection without throwing.
  Connection(int fd, SSL_CTX* tls) : fd_(fd) {
    if (tls == nullptr) return;
    ssl_ = SSL_new(tls);
    SSL_set_fd(ssl_, fd);
    if (SSL_accept(ssl_) != 1) failed_ = true;  // e.g. the client did not trust the certificate
  }
  ~Connection() {
    if (ssl_ != nullptr) {
      // The TLS shutdown is sent only after a handshake that succeeded.
      if (!failed_) SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
    ::close(fd_);
  }
  bool Failed() const { return failed_; }
  // Returns the byte count, or 0 or a negative value when the peer closed or an error occurred;
  // ReadRequest treats both as the end.
  long Read(char* into, std::size_t size) {
    if (ssl_ != nullptr) return SSL_read(ssl_, into, static_cast<int>(size));
    return ::recv(fd_, into, size, 0);
  }
  // Loops because send and SSL_write may take fewer bytes than offered. On an error it stops
  // silently and the rest of the answer is lost. MSG_NOSIGNAL keeps a closed peer from raising
  // SIGPIPE in the test process.
  void Write(const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
      const long n = ssl_ != nullptr ? SSL_write(ssl_, text.data() + sent, static_cast<int>(text.size() - sent))
                                     : ::send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  }

 private:
  int fd_;
  SSL* ssl_ = nullptr;
  bool failed_ = false;
};

// Header names are stored lowered so that "Content-Length" or "CONTENT-LENGTH" sent by a client is
// found as "content-length".
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Codes not listed get the reason "Status"; clients read the number, not the reason.
std::string ReasonOf(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// Reads the request's head and its body (Content-Length); false when the
// connection ended first.
bool ReadRequest(Connection& connection, StandInRequest& request) {
  // The head is parsed once, when the first blank line arrives; then reading goes on until the
  // body is complete. Example: the head's CRLFCRLF at offset 100 with Content-Length 20 needs 124
  // bytes in data.
  std::string data;
  char buffer[16384];
  std::size_t headEnd = std::string::npos;
  std::size_t bodyLength = 0;
  while (true) {
    if (headEnd == std::string::npos) {
      headEnd = data.find("\r\n\r\n");
      if (headEnd != std::string::npos) {
        std::size_t lineEnd = data.find("\r\n");
        const std::string first = data.substr(0, lineEnd);
        const std::size_t space = first.find(' ');
        request.method = first.substr(0, space);
        // For "GET /api/x?a=1 HTTP/1.1" the method is taken up to the first space and the target
        // lies between the first and the last space.
        request.target = first.substr(space + 1, first.rfind(' ') - space - 1);
        // Walks each line between the request line and the blank line; lines without a colon are
        // skipped, and a repeated header keeps its last value.
        while (lineEnd < headEnd) {
          const std::size_t next = data.find("\r\n", lineEnd + 2);
          const std::string line = data.substr(lineEnd + 2, next - lineEnd - 2);
          const std::size_t colon = line.find(':');
          if (colon != std::string::npos) {
            std::string value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            request.headers[Lower(line.substr(0, colon))] = value;
          }
          lineEnd = next;
        }
        if (request.headers.contains("content-length")) bodyLength = std::stoul(request.headers["content-length"]);
      }
    }
    // Checked before each read, so a request already complete in data returns without blocking.
    // Bytes after the body are dropped.
    if (headEnd != std::string::npos && data.size() >= headEnd + 4 + bodyLength) {
      request.body = data.substr(headEnd + 4, bodyLength);
      return true;
    }
    const long n = connection.Read(buffer, sizeof buffer);
    if (n <= 0) return false;
    data.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

// Example: "a%20b+c" gives "a b c". A '%' with fewer than two characters after it is copied as it
// is.
std::string Unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Looks in the query first, then in the body, and the first pair whose name matches wins. For
// "/t?start=x&cursor=25", Param("cursor") is "25". A pair "name=" gives an empty string, the same
// as an absent name.
std::string StandInRequest::Param(const std::string& name) const {
  const std::size_t question = target.find('?');
  for (const std::string& pairs : {question == std::string::npos ? std::string() : target.substr(question + 1), body}) {
    std::size_t at = 0;
    while (at <= pairs.size()) {
      const std::size_t end = std::min(pairs.find('&', at), pairs.size());
      const std::string pair = pairs.substr(at, end - at);
      const std::size_t equals = pair.find('=');
      if (equals != std::string::npos && pair.substr(0, equals) == name) return Unescaped(pair.substr(equals + 1));
      at = end + 1;
    }
  }
  return {};
}

// The TLS context is made only when a certificate is named; the key file is then required too, and
// a failure to load either throws, naming both.
StandInServer::StandInServer(StandInHandler handler, const std::string& certificate, const std::string& key)
    : handler_(std::move(handler)) {
  if (!certificate.empty()) {
    tls_ = SSL_CTX_new(TLS_server_method());
    if (tls_ == nullptr || SSL_CTX_use_certificate_chain_file(tls_, certificate.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(tls_, key.c_str(), SSL_FILETYPE_PEM) != 1)
      throw std::runtime_error("stand-in server: cannot load " + certificate + " and " + key);
  }
  // sin_port stays 0 from the zeroed address, so bind takes a free port, and getsockname reads it
  // back into port_ for Port and Base.
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listenFd_, 16) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("stand-in server: cannot listen on 127.0.0.1");
  port_ = ntohs(address.sin_port);
  // The thread starts last, after tls_, listenFd_ and port_ are set, so Run sees them complete.
  thread_ = std::thread(&StandInServer::Run, this);
}

StandInServer::~StandInServer() {
  // Run checks stop_ between polls of at most 50 ms, so join waits about that long plus any
  // connection being served. The socket closes only after the join, so Run never polls a closed
  // descriptor.
  stop_ = true;
  thread_.join();
  ::close(listenFd_);
  if (tls_ != nullptr) SSL_CTX_free(tls_);
}

std::string StandInServer::Base() const {
  return std::string(tls_ != nullptr ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

// Returns a copy taken under the lock, so a test can read while the server thread appends.
std::vector<StandInRequest> StandInServer::Requests() {
  const std::lock_guard lock(mutex_);
  return requests_;
}

void StandInServer::Run() {
  while (!stop_) {
    pollfd waiting{listenFd_, POLLIN, 0};
    // The timeout makes the loop check stop_ again; timeouts and poll errors both just go round
    // again.
    if (::poll(&waiting, 1, 50) <= 0) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) Serve(fd);
  }
}

void StandInServer::Serve(int fd) {
  // On each early return the Connection's destructor closes the socket, so a failed handshake or
  // an unfinished request gets no answer.
  Connection connection(fd, tls_);
  StandInRequest request;
  if (connection.Failed() || !ReadRequest(connection, request)) return;
  {
    const std::lock_guard lock(mutex_);
    // The request is recorded before the handler runs, and the lock is released first, so the
    // handler does not run under mutex_.
    requests_.push_back(request);
  }
  const StandInAnswer answer = handler_(request);
  std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " " + ReasonOf(answer.status) + "\r\n";
  for (const std::string& header : answer.headers) head += header + "\r\n";
  // Content-Length always states the full body size. With cutMidBody, a 100-byte body is announced
  // as 100 but only 50 bytes are sent before the close, so the client sees a short answer.
  head += "Content-Length: " + std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
  connection.Write(head + (answer.cutMidBody ? answer.body.substr(0, answer.body.size() / 2) : answer.body));
}

}  // namespace corvane::test
