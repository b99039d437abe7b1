// A stand-in for a KISS TNC: a TCP server on 127.0.0.1 (port chosen by the
// system) that serves what a test scripted, one connection after another,
// in pieces of the sizes the test gives. It can hold off listening, so that
// the first connection attempts are refused.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace corvane::test {

using Bytes = std::vector<std::uint8_t>;

struct TncConnection {
  std::vector<Bytes> pieces;   // sent one by one, each with its own send()
  bool closeAtEnd = true;      // else held open, silent, until the server stops
  // A pause after every piece, so that the reader takes most pieces one by
  // one instead of finding them all in its socket's buffer.
  std::chrono::microseconds gap{0};
};

class FakeTnc {
 public:
  // Bound at once; listening only when `listenNow` (else on Listen()).
  explicit FakeTnc(bool listenNow = true);
  ~FakeTnc();

  int Port() const { return port_; }
  void Listen();
  // Serves `connection` to the next client that connects.
  void Serve(TncConnection connection);
  // Connections accepted so far.
  int Accepted() const { return accepted_.load(); }
  // Every piece of every connection so far has been sent.
  bool AllSent();

 private:
  void Run();

  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<TncConnection> script_;
  bool listening_ = false;
  int busy_ = 0;  // connections being sent
  std::thread thread_;
};

// Sizes of the pieces to cut `total` bytes into: pseudo-random from 1 byte to
// 64 KiB, small ones more often.
std::vector<Bytes> CutIntoPieces(const Bytes& bytes, std::uint64_t seed);

}  // namespace corvane::test
