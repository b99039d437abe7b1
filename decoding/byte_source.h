// Where the decoder's bytes come from: a log file today, and anything else
// that delivers a KISS byte stream (a TNC's TCP port, a log still being
// written). A source only delivers bytes; it knows nothing of telemetry.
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
  };
  Status status = Status::End;
  std::size_t count = 0;
  std::string error;

  static ReadResult Bytes(std::size_t count) { return {Status::Data, count, {}}; }
  static ReadResult Ended() { return {Status::End, 0, {}}; }
  static ReadResult Failed(std::string reason) { return {Status::Error, 0, std::move(reason)}; }
  static ReadResult StoppedWaiting() { return {Status::Stopped, 0, {}}; }
};

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads the next bytes into `buffer`. May wait for them, but hears `stop`
  // within a fraction of a second while it does.
  virtual ReadResult Read(std::span<std::uint8_t> buffer, const std::atomic<bool>& stop) = 0;
  // The number of bytes the whole input holds, 0 when it is not known.
  virtual std::uint64_t Size() const { return 0; }
};

}  // namespace corvane
