// A KISS TNC's TCP port as a byte source. Corvane only connects out: it
// opens no listening port. A lost connection is tried again after pauses of
// 1 s doubling up to the listener's longest pause (30 s unless it says
// otherwise; the window and corvane-cli say KISS_RETRY_MAX_S, 5 s by
// default) until a stop is asked for; silence is normal
// (between passes), so there is no read time-out. A TNC that vanished
// without closing is found by TCP keepalive probes: after a minute of
// silence, one every 10 s, the sixth unanswered one ends the connection.
#pragma once

#include <chrono>
#include <string>

#include "byte_source.h"
#include "live_clock.h"

namespace corvane {

// What happens to the connection, told on the reading thread.
class ConnectionListener {
 public:
  virtual ~ConnectionListener() = default;
  virtual void OnConnecting() {}
  virtual void OnConnected() {}
  // The connection failed or was lost for `reason`; the next attempt comes after `pause`.
  virtual void OnRetrying(const std::string& /*reason*/, std::chrono::milliseconds /*pause*/) {}
  // Connected, no bytes came in the latest wait (a fraction of a second).
  virtual void OnWaiting() {}
  // The pauses between attempts double up to this.
  virtual std::chrono::milliseconds LongestPause() const { return std::chrono::milliseconds{30000}; }
};

class TcpSource : public ByteSource {
 public:
  static constexpr std::chrono::milliseconds kFirstPause{1000};
  static constexpr std::chrono::milliseconds kLongestPause{30000};  // without a listener
  static constexpr int kKeepaliveIdleSeconds = 60;
  static constexpr int kKeepaliveIntervalSeconds = 10;
  static constexpr int kKeepaliveProbes = 6;

  TcpSource(std::string host, int port, LiveClock& clock, ConnectionListener* listener = nullptr);
  ~TcpSource() override;
  TcpSource(const TcpSource&) = delete;
  TcpSource& operator=(const TcpSource&) = delete;

  // Waits for bytes, connecting first when there is no connection. A lost
  // connection is reported once (Lost) and then reconnected; the source
  // never ends on its own.
  ReadResult Read(std::span<std::uint8_t> buffer, const std::atomic<bool>& stop) override;
  bool Live() const override { return true; }

  // When the bytes of the latest Read arrived: the reception time of the
  // frames they end.
  std::chrono::system_clock::time_point LastArrival() const { return lastArrival_; }
  // "host:port"
  std::string Peer() const;
  // The connected socket, -1 between connections: for a look at its options.
  int Socket() const { return fd_; }

 private:
  // Connects, trying every address of the host; the system's reason when it failed.
  std::string Connect(const std::atomic<bool>& stop);
  void Disconnect();
  // Tells the listener, waits the pause and lengthens the next. False when stopped.
  bool PauseAfterFailure(const std::string& reason, const std::atomic<bool>& stop);

  std::string host_;
  int port_;
  LiveClock& clock_;
  ConnectionListener* listener_;
  int fd_ = -1;
  bool retrying_ = false;  // the previous attempt failed or the connection was lost
  std::string lastFailure_;
  std::chrono::milliseconds nextPause_ = kFirstPause;
  std::chrono::system_clock::time_point lastArrival_{};
};

// Whether `host` names an address the system can find (a usage check).
// Empty when it does; the resolver's reason when not.
std::string CheckHostName(const std::string& host);

}  // namespace corvane
