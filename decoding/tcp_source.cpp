/*
 * Reads a TNC's bytes over TCP. Read connects when it has no socket, and after a failure it
 * reconnects with pauses that double up to a limit. Connect tries each resolved address on a
 * non-blocking socket and enables keepalive probes on the one that connects. Its waits poll in
 * steps of kPollMilliseconds, so a stop request is seen within one step. fd_, retrying_,
 * lastFailure_ and nextPause_ carry the connection state from one Read to the next, and the
 * optional listener is told of each step.
 */
#include "tcp_source.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "system_reason.h"

namespace corvane {

namespace {

// How long a wait for bytes or for a connection goes before it looks at the stop request.
constexpr int kPollMilliseconds = 100;
// A host that neither accepts nor refuses is given up after this long.
constexpr auto kConnectLimit = std::chrono::seconds(10);

// Frees the getaddrinfo result on every return path of the callers.
struct AddressList {
  addrinfo* first = nullptr;
  ~AddressList() {
    if (first) ::freeaddrinfo(first);
  }
};

// Returns getaddrinfo's code, 0 on success. AF_UNSPEC lets both IPv4 and IPv6 addresses through.
int Resolve(const std::string& host, int port, AddressList& list) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  return ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list.first);
}

// Waits for a non-blocking connect to finish; 0 or the errno it ended with.
int AwaitConnect(int fd, const std::atomic<bool>& stop) {
  const auto limit = std::chrono::steady_clock::now() + kConnectLimit;
  for (;;) {
    // EINTR here stands for a stop request, and Connect then stops trying further addresses.
    if (stop.load(std::memory_order_relaxed)) return EINTR;
    pollfd waiting{fd, POLLOUT, 0};
    const int ready = ::poll(&waiting, 1, kPollMilliseconds);
    if (ready < 0 && errno != EINTR) return errno;
    if (ready > 0) {
      int error = 0;
      socklen_t length = sizeof error;
      // POLLOUT only says the connect has ended. SO_ERROR tells whether it succeeded (0) or why it
      // failed.
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
      return error;
    }
    // Checked only after a poll that timed out, so the limit can be overrun by up to one 100 ms
    // poll.
    if (std::chrono::steady_clock::now() > limit) return ETIMEDOUT;
  }
}

// A TNC that vanishes without closing (power cut, cable pulled) sends
// nothing, as a quiet one between passes does; the system's keepalive would
// tell them apart only after about two hours. These probes find it in
// about two minutes. 0 or the errno of the option that could not be set.
int EnableKeepalive(int fd) {
  const int on = 1;
  // Each row is {level, option, value}. The first failure returns its errno, and Connect then
  // closes the socket.
  const int options[][3] = {{SOL_SOCKET, SO_KEEPALIVE, on},
                            {IPPROTO_TCP, TCP_KEEPIDLE, TcpSource::kKeepaliveIdleSeconds},
                            {IPPROTO_TCP, TCP_KEEPINTVL, TcpSource::kKeepaliveIntervalSeconds},
                            {IPPROTO_TCP, TCP_KEEPCNT, TcpSource::kKeepaliveProbes}};
  for (const auto& [level, name, value] : options)
    if (::setsockopt(fd, level, name, &value, sizeof value) != 0) return errno;
  return 0;
}

}  // namespace

TcpSource::TcpSource(std::string host, int port, LiveClock& clock, ConnectionListener* listener)
    : host_(std::move(host)), port_(port), clock_(clock), listener_(listener) {}

TcpSource::~TcpSource() { Disconnect(); }

std::string TcpSource::Peer() const { return host_ + ":" + std::to_string(port_); }

void TcpSource::Disconnect() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::string TcpSource::Connect(const std::atomic<bool>& stop) {
  AddressList addresses;
  // EAI_SYSTEM means the cause is in errno; the other codes have their own text.
  if (const int failed = Resolve(host_, port_, addresses); failed != 0)
    return failed == EAI_SYSTEM ? SystemReason(errno) : ::gai_strerror(failed);
  // Returned only when the list holds no address; otherwise the last address's failure replaces
  // it.
  std::string reason = "no address";
  for (const addrinfo* a = addresses.first; a != nullptr; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      reason = SystemReason(errno);
      continue;
    }
    // A non-blocking connect normally reports EINPROGRESS, while an immediate success or refusal
    // skips the wait.
    int error = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
    if (error == EINPROGRESS) error = AwaitConnect(fd, stop);
    if (error == 0) error = EnableKeepalive(fd);
    if (error == 0) {
      fd_ = fd;
      return {};
    }
    ::close(fd);
    reason = SystemReason(error);
    if (stop.load(std::memory_order_relaxed)) break;
  }
  return reason;
}

bool TcpSource::PauseAfterFailure(const std::string& reason, const std::atomic<bool>& stop) {
  // Uses the saved pause and doubles the next one: with a first pause p, failures wait p, 2p, 4p
  // and so on, up to the longest. The longest is never below kFirstPause.
  const auto pause = nextPause_;
  const auto longest = std::max(listener_ ? listener_->LongestPause() : kLongestPause, kFirstPause);
  nextPause_ = std::min(nextPause_ * 2, longest);
  if (listener_) listener_->OnRetrying(reason, pause);
  // Returns what Sleep returns, and Read takes false as a stop.
  return clock_.Sleep(pause, stop);
}

ReadResult TcpSource::Read(std::span<std::uint8_t> buffer, const std::atomic<bool>& stop) {
  for (;;) {
    if (stop.load(std::memory_order_relaxed)) return ReadResult::StoppedWaiting();
    if (fd_ < 0) {
      // retrying_ is set only after a failure, so the first connection attempt does not pause.
      if (retrying_ && !PauseAfterFailure(lastFailure_, stop)) return ReadResult::StoppedWaiting();
      if (listener_) listener_->OnConnecting();
      lastFailure_ = Connect(stop);
      retrying_ = fd_ < 0;
      if (retrying_) continue;
      // A success resets the pause, so the next outage starts again from the shortest.
      nextPause_ = kFirstPause;
      if (listener_) listener_->OnConnected();
    }
    const ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), 0);
    if (got > 0) {
      lastArrival_ = clock_.Now();
      return ReadResult::Bytes(static_cast<std::size_t>(got));
    }
    if (got < 0 && errno == EINTR) continue;
    // On a non-blocking socket EAGAIN means no bytes yet. The poll waits up to 100 ms, and the
    // loop then rechecks the stop request; a poll that times out tells the listener the link is
    // quiet.
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd waiting{fd_, POLLIN, 0};
      if (::poll(&waiting, 1, kPollMilliseconds) == 0 && listener_) listener_->OnWaiting();
      continue;
    }
    // recv returns 0 when the peer closed the connection in order.
    lastFailure_ = got == 0 ? "the TNC closed the connection" : SystemReason(errno);
    Disconnect();
    retrying_ = true;
    // Reported once. The next Read sees fd_ < 0 and retrying_, so it pauses and then reconnects.
    return ReadResult::ConnectionLost(lastFailure_);
  }
}

std::string CheckHostName(const std::string& host) {
  AddressList addresses;
  // Port 1 only fills the service argument; this checks just that the name resolves.
  const int failed = Resolve(host, 1, addresses);
  if (failed == 0) return {};
  return failed == EAI_SYSTEM ? SystemReason(errno) : ::gai_strerror(failed);
}

}  // namespace corvane
