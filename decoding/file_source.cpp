#include "file_source.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "system_reason.h"

namespace corvane {

namespace {
// How long a read waits for a silent writer before it looks at the stop request.
constexpr int kPollMilliseconds = 100;
}  // namespace

// Non-blocking: a FIFO without a writer neither hangs the open nor, while its
// writer is silent, the reads, so a stop request is always heard.
FileSource::FileSource(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
  if (fd_ < 0) {
    error_ = SystemReason(errno);
    return;
  }
  struct stat info {};
  if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) size_ = static_cast<std::uint64_t>(info.st_size);
}

FileSource::~FileSource() {
  if (fd_ >= 0) ::close(fd_);
}

ReadResult FileSource::Read(std::span<std::uint8_t> buffer, const std::atomic<bool>& stop) {
  if (fd_ < 0) return ReadResult::Failed(error_);
  for (;;) {
    if (stop.load(std::memory_order_relaxed)) return ReadResult::StoppedWaiting();
    const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
    if (got > 0) return ReadResult::Bytes(static_cast<std::size_t>(got));
    if (got == 0) return ReadResult::Ended();
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return ReadResult::Failed(SystemReason(errno));
    pollfd waiting{fd_, POLLIN, 0};
    ::poll(&waiting, 1, kPollMilliseconds);
  }
}

}  // namespace corvane
