// One HTTP request to a SatNOGS DB or SiDS server with libcurl: HTTPS with
// the certificate verified (against the system's authorities, or those of
// a --ca-file), the answer's status, body and the headers the callers read.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

namespace corvane {

struct HttpCall {
  std::string url;
  bool post = false;
  std::string body;          // POST
  std::vector<std::string> headers;  // "Name: value"
  std::string caFile;        // empty: the system's authorities
  long timeoutSeconds = 120;
  std::size_t keptBodyBytes = 64 * 1024 * 1024;  // the rest is dropped
  const std::atomic<bool>* stop = nullptr;  // gives up a request in flight
};

struct HttpReply {
  // 0 when no complete answer came (refused, cut off, timed out, certificate
  // not trusted): `failure` says why.
  long status = 0;
  std::string failure;
  // The server's certificate is not trusted, or the CA file is unusable:
  // trying again cannot help.
  bool untrusted = false;
  std::string body;
  std::vector<std::string> links;  // every Link header's value
  std::string retryAfter;          // the Retry-After header's value
};

HttpReply Exchange(const HttpCall& call);

}  // namespace corvane
