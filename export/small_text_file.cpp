/*
 * Opens a path without blocking, checks with fstat that it is a regular file, and reads it whole
 * in 16 KiB blocks. The private variant first refuses a file whose mode grants anything to group
 * or others. A result carries either the text or a reason, and missing is set only when the path
 * does not exist.
 */
#include "small_text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "system_reason.h"

namespace corvane {

namespace {

// Closes the descriptor on every return path; copying is deleted so it is closed only once.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

SmallTextFile ReadSmallTextFile(const std::string& path) {
  SmallTextFile file;
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat info {};
  if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0) {
    // errno comes from whichever of open or fstat failed.
    file.missing = errno == ENOENT;
    file.reason = SystemReason(errno);
    return file;
  }
  if (S_ISDIR(info.st_mode)) {
    file.reason = SystemReason(EISDIR);
    return file;
  }
  if (!S_ISREG(info.st_mode)) {
    file.reason = "not a regular file";
    return file;
  }
  char block[16 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd.Get(), block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      file.reason = SystemReason(errno);
      // A read error drops any text already read, so a caller never gets part of a file.
      file.text.clear();
      return file;
    }
    if (got == 0) return file;
    file.text.append(block, static_cast<std::size_t>(got));
  }
}

SmallTextFile ReadPrivateTextFile(const std::string& path) {
  struct stat info {};
  // Mode 0644 has group and other bits, so it is refused and reported as "(mode 0644)"; 0600
  // passes. A failed stat falls through to ReadSmallTextFile, which reports it.
  if (::stat(path.c_str(), &info) == 0 && (info.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    SmallTextFile refused;
    refused.reason = std::string("readable by other users (mode ") + mode + "); make it private with chmod 600";
    return refused;
  }
  return ReadSmallTextFile(path);
}

}  // namespace corvane
