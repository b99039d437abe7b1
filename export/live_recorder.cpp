#include "live_recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <cerrno>

#include "kiss_encoder.h"
#include "live_clock.h"
#include "system_reason.h"
#include "utc_time.h"

namespace corvane {

namespace {

constexpr std::size_t kTailBlock = 64 * 1024;
// The KISS command byte of a pointing record.
constexpr std::uint8_t kPointingRecord = 9;
// corvane_YYYY-MM-DD.1.kss up to this suffix are tried for a day.
constexpr int kLastSuffix = 99;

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

// How many of the pointing numbers (azimuth, elevation, illumination) a
// pointing record sets, as the decoder reads it: the ";" fields after a
// text time stamp with "UTC"; a binary time stamp or a text without "UTC"
// sets none.
int PointingNumbersSet(const Frame& frame) {
  const std::int64_t last = std::min<std::int64_t>(frame.length - 1, static_cast<std::int64_t>(frame.bytes.size()));
  if (last < 2) return 0;
  const std::string_view text(reinterpret_cast<const char*>(frame.bytes.data()) + 1, static_cast<std::size_t>(last - 1));
  if (text.size() == 8) {
    std::uint64_t ms = 0;
    for (const char c : text) ms = ms << 8 | static_cast<std::uint8_t>(c);
    if (ms >= static_cast<std::uint64_t>(kFirstStampMs) && ms < static_cast<std::uint64_t>(kEndStampMs)) return 0;
  }
  if (text.find("UTC") == std::string_view::npos) return 0;
  return static_cast<int>(std::min<std::ptrdiff_t>(3, std::count(text.begin(), text.end(), ';')));
}

}  // namespace

void AppendKiss(std::vector<std::uint8_t>& out, const Frame& frame) {
  const FrameBytes stored = frame.whole.empty() ? frame.bytes : frame.whole;
  // A complete frame's last position is its closing FEND; a cut-off frame has none stored.
  std::size_t positions = stored.size();
  if (!frame.cutOff && static_cast<std::uint64_t>(frame.length) <= stored.size()) positions -= 1;
  if (positions == 0) return;
  AppendKissFrame(out, stored[0], stored.subspan(1, positions - 1));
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
  return path_.empty() ? folder_ + FileName(receptionTime_()) : path_;
}

int LiveRecorder::OpenRecording(const std::string& path, std::string& refusal, std::string& reason) {
  // O_NOFOLLOW: a symbolic link is never written through; O_NONBLOCK: a FIFO
  // in the way cannot hold reception up.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) {
    if (errno == ELOOP) refusal = "a symbolic link";
    else if (errno == EISDIR) refusal = "a folder";
    else reason = SystemReason(errno);
    return -1;
  }
  struct stat info {};
  std::uint8_t first = kFend;
  if (::fstat(fd, &info) != 0) {
    reason = SystemReason(errno);
  } else if (!S_ISREG(info.st_mode)) {
    refusal = "not a regular file";
  } else if (info.st_size > 0 && ::pread(fd, &first, 1, 0) != 1) {
    reason = SystemReason(errno);
  } else if (first != kFend) {
    refusal = "not a KISS recording (it does not start with a FEND)";
  } else if (const off_t whole = WholeFramesSize(fd); whole < 0 || (whole < info.st_size && ::ftruncate(fd, whole) != 0)) {
    reason = SystemReason(errno);
  } else if (whole < info.st_size) {
    Tell(path, "cut off the last " + std::to_string(info.st_size - whole) +
                   " bytes, a frame written only in part, before appending");
  }
  if (refusal.empty() && reason.empty()) return fd;
  ::close(fd);
  return -1;
}

std::string LiveRecorder::OpenFor(const std::string& date) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  restate_ = true;
  date_ = date;
  const std::string named = folder_ + "corvane_" + date + ".kss";
  std::string refusal, reason;
  for (int suffix = 0; fd_ < 0 && suffix <= kLastSuffix; ++suffix) {
    path_ = suffix == 0 ? named : folder_ + "corvane_" + date + "." + std::to_string(suffix) + ".kss";
    std::string refused;
    fd_ = OpenRecording(path_, refused, reason);
    if (!reason.empty()) return reason;
    if (suffix == 0) refusal = refused;
  }
  if (fd_ < 0) {
    path_ = named;
    return "no file corvane_" + date + ".1.kss to .99.kss can be written";
  }
  if (path_ != named) Tell(named, refusal + ": recording to " + path_ + " instead");
  const int syncFd = ::dup(fd_);
  if (syncFd < 0) {
    reason = SystemReason(errno);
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

void LiveRecorder::Tell(const std::string& path, const std::string& notice) {
  if (notice_) {
    notice_(path, notice);
    return;
  }
  if (!report_) return;
  report_(path, notice);
  if (!failing_) report_(path_, {});  // else told when writing works again
}

void LiveRecorder::Report(const std::string& reason) {
  const bool failing = !reason.empty();
  if (failing == failing_) return;
  failing_ = failing;
  if (report_) report_(CurrentPath(), reason);
}

void LiveRecorder::KeepInForce(const Frame& frame) {
  if (FrameByte(frame.bytes, 1) != kPointingRecord) return;
  ++pointingRecords_;
  const int numbers = PointingNumbersSet(frame);
  for (int k = 0; k <= numbers; ++k) {
    inForce_[static_cast<std::size_t>(k)] = frameBytes_;
    inForceOrder_[static_cast<std::size_t>(k)] = pointingRecords_;
  }
}

void LiveRecorder::OnFrame(const Frame& frame) {
  frameBytes_.clear();
  AppendKiss(frameBytes_, frame);
  const std::string date = UtcDate(receptionTime_());
  std::string reason;
  if (fd_ < 0 || date != date_) reason = OpenFor(date);
  if (reason.empty()) {
    encoded_.clear();
    if (restate_) {
      // A file opened anew starts with them: else its first records would
      // decode without the time and pointing numbers they were shown with.
      std::uint64_t written = 0;
      for (std::size_t k = inForce_.size(); k-- > 0;) {
        if (inForceOrder_[k] == 0 || inForceOrder_[k] == written) continue;
        encoded_.insert(encoded_.end(), inForce_[k].begin(), inForce_[k].end());
        written = inForceOrder_[k];
      }
    }
    encoded_.insert(encoded_.end(), frameBytes_.begin(), frameBytes_.end());
    reason = Append(encoded_);
    if (reason.empty()) restate_ = false;
  }
  KeepInForce(frame);  // what the decoder goes on with, written or not
  if (reason.empty()) ++framesWritten_;
  Report(reason);
}

}  // namespace corvane
