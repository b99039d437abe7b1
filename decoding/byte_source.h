// Where an input's bytes come from: a file, a TNC's TCP port, a log still
// being written. A source only delivers bytes; it knows nothing of their
// form or of telemetry.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace corvane {

struct ReadResult {
  enum class Status {
    Data,     // `count` bytes were read
    End,      // the input has ended
    Error,    // the input failed; `error` is the system's reason
    Stopped,  // the stop request was heard while waiting for bytes
    Lost,     // a stream's connection was lost: a frame being collected is void; bytes of a new connection follow
    Restarted,  // a followed file was truncated or replaced: what follows is a new input from its start
  };
  Status status = Status::End;
  std::size_t count = 0;
  std::string error;

  static ReadResult Bytes(std::size_t count) { return {Status::Data, count, {}}; }
  static ReadResult Ended() { return {Status::End, 0, {}}; }
  static ReadResult Failed(std::string reason) { return {Status::Error, 0, std::move(reason)}; }
  static ReadResult StoppedWaiting() { return {Status::Stopped, 0, {}}; }
  static ReadResult ConnectionLost(std::string reason) { return {Status::Lost, 0, std::move(reason)}; }
  static ReadResult StartedOver(std::string reason) { return {Status::Restarted, 0, std::move(reason)}; }
};

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads the next bytes into `buffer`. May wait for them, but hears `stop`
  // within a fraction of a second while it does.
  virtual ReadResult Read(std::span<std::uint8_t> buffer, const std::atomic<bool>& stop) = 0;
  // The number of bytes the whole input holds, 0 when it is not known.
  virtual std::uint64_t Size() const { return 0; }
  // A live input (a TNC's stream, a log still being written) never ends on
  // its own: a frame still being collected when reading stops is incomplete
  // and dropped, not handed on as cut off.
  virtual bool Live() const { return false; }
};

}  // namespace corvane
