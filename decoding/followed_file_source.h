// A log still being written, as a byte source: what the file holds, then
// what is appended to it. A file truncated below what was read, written anew
// from its start, or replaced by another file of the same name, is read
// again from its start (Restarted), which the decoder takes as a new input:
// a frame the old file left unfinished is dropped, not joined to the new
// bytes. The file is looked at before every read.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "byte_source.h"
#include "live_clock.h"

namespace corvane {

class FollowedFileSource : public ByteSource {
 public:
  // How often the end of the file is looked at again.
  static constexpr std::chrono::milliseconds kCheckInterval{100};

  FollowedFileSource(std::string path, LiveClock& clock);
  ~FollowedFileSource() override;
  FollowedFileSource(const FollowedFileSource&) = delete;
  FollowedFileSource& operator=(const FollowedFileSource&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // Told "truncated", "rewritten" or "replaced" when reading starts over.
  void OnStartOver(std::function<void(const std::string& how)> tell) { tellStartOver_ = std::move(tell); }
  const std::string& Error() const { return error_; }

  ReadResult Read(std::span<std::uint8_t> buffer, const std::atomic<bool>& stop) override;
  bool Live() const override { return true; }

 private:
  bool Open();
  // Before a read: whether the file was truncated, rewritten or replaced, and how.
  std::string StartOverReason();
  void KeepTail(std::span<const std::uint8_t> read);

  std::string path_;
  LiveClock& clock_;
  int fd_ = -1;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::uint64_t offset_ = 0;
  // The last bytes read: a file rewritten from its start is told by them
  // even when it has grown past where reading stood.
  std::vector<std::uint8_t> tail_;
  std::string error_;
  std::function<void(const std::string&)> tellStartOver_;
};

}  // namespace corvane
