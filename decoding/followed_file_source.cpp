#include "followed_file_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "system_reason.h"

namespace corvane {

namespace {
constexpr std::size_t kTailBytes = 64;
}  // namespace

FollowedFileSource::FollowedFileSource(std::string path, LiveClock& clock) : path_(std::move(path)), clock_(clock) {
  Open();
}

FollowedFileSource::~FollowedFileSource() {
  if (fd_ >= 0) ::close(fd_);
}

bool FollowedFileSource::Open() {
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) {
    error_ = SystemReason(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  device_ = info.st_dev;
  inode_ = info.st_ino;
  offset_ = 0;
  tail_.clear();
  return true;
}

void FollowedFileSource::KeepTail(std::span<const std::uint8_t> read) {
  if (read.size() >= kTailBytes) {
    tail_.assign(read.end() - kTailBytes, read.end());
    return;
  }
  tail_.insert(tail_.end(), read.begin(), read.end());
  if (tail_.size() > kTailBytes) tail_.erase(tail_.begin(), tail_.end() - kTailBytes);
}

std::string FollowedFileSource::StartOverReason() {
  struct stat open {};
  if (::fstat(fd_, &open) != 0) return {};
  const auto size = static_cast<std::uint64_t>(open.st_size);
  // A file put in its place is switched to once the old one is read to its
  // end: what the old one's writer added before the switch belongs to it.
  struct stat named {};
  if (size <= offset_ && ::stat(path_.c_str(), &named) == 0 && (named.st_dev != device_ || named.st_ino != inode_)) {
    // A file that vanishes again between the look and the open is looked at next time.
    if (Open()) return "replaced";
    return {};
  }
  const bool shorter = size < offset_;
  std::vector<std::uint8_t> now(tail_.size());
  const bool rewritten =
      !shorter && !tail_.empty() &&
      (::pread(fd_, now.data(), now.size(), static_cast<off_t>(offset_ - tail_.size())) !=
           static_cast<ssize_t>(now.size()) ||
       now != tail_);
  if ((!shorter && !rewritten) || ::lseek(fd_, 0, SEEK_SET) != 0) return {};
  offset_ = 0;
  tail_.clear();
  return shorter ? "truncated" : "rewritten";
}

ReadResult FollowedFileSource::Read(std::span<std::uint8_t> buffer, const std::atomic<bool>& stop) {
  if (fd_ < 0) return ReadResult::Failed(error_);
  for (;;) {
    if (stop.load(std::memory_order_relaxed)) return ReadResult::StoppedWaiting();
    // Looked at before every read, not only at the end: a file cut and
    // written anew while reading paused may already be longer than what was
    // read, and its bytes from the old offset on belong to neither file.
    if (std::string reason = StartOverReason(); !reason.empty()) {
      if (tellStartOver_) tellStartOver_(reason);
      return ReadResult::StartedOver(std::move(reason));
    }
    const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
    if (got > 0) {
      offset_ += static_cast<std::uint64_t>(got);
      KeepTail(buffer.first(static_cast<std::size_t>(got)));
      return ReadResult::Bytes(static_cast<std::size_t>(got));
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return ReadResult::Failed(SystemReason(errno));
    // At the end for now: the writer may add more, cut the file or replace it.
    if (!clock_.Sleep(kCheckInterval, stop)) return ReadResult::StoppedWaiting();
  }
}

}  // namespace corvane
