/*
 * Serves scripted TCP connections on 127.0.0.1. The constructor binds a port chosen by the system
 * and starts a worker thread running Run. Serve queues connections under mutex_, and Listen may be
 * delayed so early connects are refused. Run waits until the server is listening with a connection
 * queued, accepts one client, sends its pieces with optional gaps, then closes it or holds it
 * open. busy_ covers a connection from the moment it is taken off the queue until it is sent, so
 * AllSent turns true only after the last send.
 */
#include "fake_tnc.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace corvane::test {

FakeTnc::FakeTnc(bool listenNow) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // loopback only
  // Port 0 lets the system pick a free port; getsockname reads it back into port_.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("fake TNC: cannot bind to 127.0.0.1");
  port_ = ntohs(address.sin_port);
  if (listenNow) Listen();
  thread_ = std::thread([this] { Run(); });
}

FakeTnc::~FakeTnc() {
  // The notify wakes Run from its wait. The send loop also checks stop_, and held connections are
  // closed as Run returns.
  stop_ = true;
  changed_.notify_all();
  thread_.join();
  ::close(listenFd_);
}

void FakeTnc::Listen() {
  const std::lock_guard lock(mutex_);
  // Until this call the socket is bound but not listening, so clients' connects are refused.
  if (::listen(listenFd_, 4) != 0) throw std::runtime_error("fake TNC: cannot listen");
  listening_ = true;
  changed_.notify_all();
}

void FakeTnc::Serve(TncConnection connection) {
  const std::lock_guard lock(mutex_);
  script_.push_back(std::move(connection));
  changed_.notify_all();
}

bool FakeTnc::AllSent() {
  const std::lock_guard lock(mutex_);
  return script_.empty() && busy_ == 0;
}

void FakeTnc::Run() {
  std::vector<int> held;  // connections kept open without bytes
  while (!stop_) {
    TncConnection connection;
    {
      std::unique_lock lock(mutex_);
      // The 20 ms bound makes Run recheck stop_ even without a notify.
      changed_.wait_for(lock, std::chrono::milliseconds(20), [&] { return stop_ || (listening_ && !script_.empty()); });
      if (stop_ || !listening_ || script_.empty()) continue;
    }
    pollfd waiting{listenFd_, POLLIN, 0};
    // A short poll instead of a blocking accept lets the loop see stop_.
    if (::poll(&waiting, 1, 20) <= 0) continue;
    const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    {
      const std::lock_guard lock(mutex_);
      connection = std::move(script_.front());
      script_.pop_front();
      // The connection leaves script_ before sending, so busy_ keeps AllSent false during the
      // sends.
      ++busy_;
    }
    ++accepted_;
    // Every piece its own segment, as far as the system allows.
    const int on = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    for (const Bytes& piece : connection.pieces) {
      std::size_t done = 0;
      while (done < piece.size() && !stop_) {
        const ssize_t sent = ::send(client, piece.data() + done, piece.size() - done, MSG_NOSIGNAL);
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE. The rest of
        // that piece is dropped, and the loop moves on to the next piece.
        if (sent <= 0) break;
        done += static_cast<std::size_t>(sent);
      }
      if (connection.gap.count() > 0) std::this_thread::sleep_for(connection.gap);
    }
    if (connection.closeAtEnd)
      ::close(client);
    else
      held.push_back(client);
    const std::lock_guard lock(mutex_);
    --busy_;
  }
  for (const int fd : held) ::close(fd);
}

std::vector<Bytes> CutIntoPieces(const Bytes& bytes, std::uint64_t seed) {
  std::vector<Bytes> pieces;
  // The +1 keeps a seed of 0 from giving a zero state, which the xorshift steps below would never
  // leave.
  std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
  std::size_t at = 0;
  while (at < bytes.size()) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // One piece in eight is large, up to 64 KiB; the others up to 300 bytes.
    const std::size_t limit = state % 8 == 0 ? 65536 : 300;
    // With limit 300, (state >> 8) % 300 is 0 to 299, so the size is 1 to 300, clipped to the
    // bytes left. Empty input gives no pieces.
    const std::size_t size = std::min<std::size_t>(bytes.size() - at, 1 + (state >> 8) % limit);
    pieces.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
  }
  return pieces;
}

}  // namespace corvane::test
