#include "live_recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "kiss_encoder.h"
#include "live_clock.h"
#include "system_reason.h"

namespace corvane {

namespace {

constexpr std::size_t kTailBlock = 64 * 1024;

// The size of the file up to and with its last FEND, so that an incomplete
// last frame (a crash while it was written) is cut off. -1 when the file
// cannot be read.
off_t WholeFramesSize(int fd) {
  off_t end = ::lseek(fd, 0, SEEK_END);
  if (end <= 0) return end;
  std::vector<std::uint8_t> block(kTailBlock);
  while (end > 0) {
    const off_t start = std::max<off_t>(0, end - static_cast<off_t>(kTailBlock));
    const auto length = static_cast<std::size_t>(end - start);
    if (::pread(fd, block.data(), length, start) != static_cast<ssize_t>(length)) return -1;
    for (std::size_t i = length; i > 0; --i)
      if (block[i - 1] == kFend) return start + static_cast<off_t>(i);
    end = start;
  }
  return 0;
}

}  // namespace

void AppendKiss(std::vector<std::uint8_t>& out, const Frame& frame) {
  // A complete frame's last position is its closing FEND; a cut-off frame has none stored.
  std::size_t positions = frame.bytes.size();
  if (!frame.cutOff && static_cast<std::uint64_t>(frame.length) <= frame.bytes.size()) positions -= 1;
  if (positions == 0) return;
  AppendKissFrame(out, frame.bytes[0], frame.bytes.subspan(1, positions - 1));
}

LiveRecorder::LiveRecorder(std::string folder, Clock receptionTime, FailureReport report)
    : folder_(std::move(folder)), receptionTime_(std::move(receptionTime)), report_(std::move(report)) {
  syncer_ = std::thread([this] { SyncLoop(); });
}

LiveRecorder::~LiveRecorder() {
  {
    const std::lock_guard lock(syncMutex_);
    ending_ = true;
  }
  syncWanted_.notify_one();
  syncer_.join();
  if (fd_ >= 0) ::close(fd_);
}

void LiveRecorder::SyncLoop() {
  std::unique_lock lock(syncMutex_);
  for (;;) {
    syncWanted_.wait(lock, [this] { return dirty_ || ending_; });
    if (!dirty_) return;  // ending with everything synced
    dirty_ = false;
    const std::shared_ptr<int> fd = syncFd_;
    lock.unlock();
    if (fd) ::fdatasync(*fd);
    lock.lock();
  }
}

std::string LiveRecorder::FileName(std::chrono::system_clock::time_point time) {
  return "corvane_" + UtcDate(time) + ".kss";
}

std::string LiveRecorder::CurrentPath() const {
  return folder_ + (date_.empty() ? FileName(receptionTime_()) : "corvane_" + date_ + ".kss");
}

std::string LiveRecorder::OpenFor(const std::string& date) {
  if (fd_ >= 0) ::close(fd_);
  date_ = date;
  fd_ = ::open(CurrentPath().c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd_ < 0) return SystemReason(errno);
  const off_t whole = WholeFramesSize(fd_);
  const off_t size = ::lseek(fd_, 0, SEEK_END);
  const int syncFd = whole < 0 || size < 0 || (whole < size && ::ftruncate(fd_, whole) != 0) ? -1 : ::dup(fd_);
  if (syncFd < 0) {
    const std::string reason = SystemReason(errno);
    ::close(fd_);
    fd_ = -1;
    return reason;
  }
  const std::lock_guard lock(syncMutex_);
  syncFd_ = std::shared_ptr<int>(new int(syncFd), [](int* fd) {
    ::close(*fd);
    delete fd;
  });
  return {};
}

std::string LiveRecorder::Append(const std::vector<std::uint8_t>& bytes) {
  const off_t before = ::lseek(fd_, 0, SEEK_END);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      const std::string reason = SystemReason(wrote < 0 ? errno : ENOSPC);
      if (done > 0 && before >= 0 && ::ftruncate(fd_, before) != 0) {
        // Cannot take the piece back: a new file start cuts it off at the next open.
        ::close(fd_);
        fd_ = -1;
      }
      return reason;
    }
    done += static_cast<std::size_t>(wrote);
  }
  {
    const std::lock_guard lock(syncMutex_);
    dirty_ = true;
  }
  syncWanted_.notify_one();
  return {};
}

void LiveRecorder::Report(const std::string& reason) {
  const bool failing = !reason.empty();
  if (failing == failing_) return;
  failing_ = failing;
  if (report_) report_(CurrentPath(), reason);
}

void LiveRecorder::OnFrame(const Frame& frame) {
  const std::string date = UtcDate(receptionTime_());
  std::string reason;
  if (fd_ < 0 || date != date_) reason = OpenFor(date);
  if (reason.empty()) {
    encoded_.clear();
    AppendKiss(encoded_, frame);
    reason = Append(encoded_);
  }
  if (reason.empty()) ++framesWritten_;
  Report(reason);
}

}  // namespace corvane
