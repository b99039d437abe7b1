/*
 * Keeps, for each record of a decode without a store, its time and where its frame can be found
 * again: an offset into a regular-file log held open, or a copy appended to kept_ behind a
 * three-word header. Read checks the kKept bit of the record's place. A log offset is read back
 * through a 16 KiB window and fed to a KISS reader until the first whole frame comes out. Records
 * must be kept under consecutive numbers, and offsets count only for frames of the input begun
 * last.
 */
#include "logged_frames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace corvane {

namespace {

// Top bit of a place: the rest is an offset into kept_, not into a log.
constexpr std::uint64_t kKept = std::uint64_t{1} << 63;
// A log is read again in stretches of this many bytes: some fifty frames.
constexpr std::size_t kWindowBytes = std::size_t{16} << 10;
// The deframer is fed this much at a time: a frame ends soon after its start.
constexpr std::size_t kFeedBytes = 512;
// Per kept frame: length, beyondHash and count of stored bytes, one 8-byte word each in host byte
// order.
constexpr std::size_t kKeptHeader = 3 * sizeof(std::uint64_t);

// memcpy, not a cast: a header's place in kept_ is not 8-aligned, as frames of any size lie
// between headers.
void PutWord(std::uint8_t* at, std::uint64_t word) { std::memcpy(at, &word, sizeof word); }
std::uint64_t WordAt(const std::uint8_t* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// A regular file opened for reading, or -1. A pipe or device is not opened
// to be read again (and not waited for).
int OpenLog(std::string_view name) {
  // O_NONBLOCK keeps open from waiting on a FIFO without a writer; fstat then sends anything not
  // regular to memory.
  const int fd = ::open(std::string(name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) return fd;
  ::close(fd);
  return -1;
}

}  // namespace

// Takes the first frame the deframer hands on.
class LoggedFrames::FirstFrame : public FrameHandler {
 public:
  FirstFrame(Frame& frame, std::vector<std::uint8_t>& bytes) : frame_(frame), bytes_(bytes) {}
  void OnFrame(const Frame& frame) override {
    if (caught) return;
    // The frame's bytes lie in the deframer's buffer, which the rest of the feed overwrites.
    bytes_.assign(frame.bytes.begin(), frame.bytes.end());  // the deframer goes on over the rest of a feed
    frame_ = Frame{FrameBytes(bytes_), frame.length, frame.cutOff, frame.offset, {}, frame.beyondHash};
    caught = true;
  }
  bool caught = false;

 private:
  Frame& frame_;
  std::vector<std::uint8_t>& bytes_;
};

LoggedFrames::LoggedFrames() = default;

LoggedFrames::~LoggedFrames() {
  for (const Input& input : inputs_)
    if (input.fd >= 0) ::close(input.fd);
}

void LoggedFrames::ExpectRecords(std::size_t records) {
  times_.reserve(records);
  places_.reserve(records);
}

void LoggedFrames::BeginInput(std::string_view name) {
  // An input that kept no record is dropped and its descriptor freed, so no two inputs share a
  // firstIndex and InputOf picks the one that holds the record.
  if (!inputs_.empty() && inputs_.back().firstIndex == times_.size()) {  // the last kept no record
    if (inputs_.back().fd >= 0) ::close(inputs_.back().fd), --openLogs_;
    inputs_.pop_back();
  }
  // Past kMostOpenLogs the descriptor is -1 and Keep copies every frame of this input.
  const int fd = openLogs_ < kMostOpenLogs ? OpenLog(name) : -1;
  openLogs_ += fd >= 0;
  inputs_.push_back({times_.size(), fd});
}

void LoggedFrames::Keep(const Frame& frame, std::int64_t record, std::int64_t ms, bool atItsOffset) {
  if (times_.empty()) firstRecord_ = record;
  // With record 5 kept first and three kept so far, only 8 is accepted.
  if (record != firstRecord_ + static_cast<std::int64_t>(times_.size()))
    throw std::invalid_argument("logged frames: record " + std::to_string(record) + " is not the next one");
  // Keep without BeginInput: an input without a log, so frames go to memory.
  if (inputs_.empty()) inputs_.push_back({0, -1});
  times_.push_back(ms);
  if (atItsOffset && inputs_.back().fd >= 0) {
    places_.push_back(frame.offset);
    return;
  }
  places_.push_back(kKept | kept_.size());
  const std::size_t at = kept_.size();
  kept_.resize(at + kKeptHeader + frame.bytes.size());
  PutWord(&kept_[at], static_cast<std::uint64_t>(frame.length));
  PutWord(&kept_[at + 8], frame.beyondHash);
  PutWord(&kept_[at + 16], frame.bytes.size());
  if (!frame.bytes.empty()) std::memcpy(&kept_[at + kKeptHeader], frame.bytes.data(), frame.bytes.size());
}

const LoggedFrames::Input& LoggedFrames::InputOf(std::size_t index) const {
  // The last input starting at or before index: with inputs starting at 0 and 10, index 12 gives
  // the second.
  const auto after = std::upper_bound(inputs_.begin(), inputs_.end(), index,
                                      [](std::size_t i, const Input& input) { return i < input.firstIndex; });
  return *(after - 1);
}

const Frame* LoggedFrames::Read(std::int64_t record) {
  const std::size_t index = Index(record);
  const std::uint64_t place = places_[index];
  if (place & kKept) return ReadKept(place & ~kKept);
  return ReadFromLog(InputOf(index).fd, place);
}

const Frame* LoggedFrames::ReadKept(std::uint64_t at) {
  const std::uint8_t* kept = &kept_[at];
  const std::size_t size = WordAt(kept + 16);
  read_ = Frame{FrameBytes(kept + kKeptHeader, size), static_cast<std::int64_t>(WordAt(kept)), false, 0, {},
                WordAt(kept + 8)};
  return &read_;
}

const Frame* LoggedFrames::ReadFromLog(int fd, std::uint64_t offset) {
  reader_.Reset();
  FirstFrame first(read_, readBytes_);
  // Feeding 512 bytes at a time stops soon after the frame's end; at the log's end Finish hands on
  // what the deframer still holds, and null means no frame came.
  for (std::uint64_t at = offset; !first.caught;) {
    const std::span<const std::uint8_t> bytes = LogBytes(fd, at);
    if (bytes.empty()) {
      reader_.Finish(first);
      break;
    }
    const std::span<const std::uint8_t> piece = bytes.first(std::min(bytes.size(), kFeedBytes));
    reader_.Feed(piece, first);
    at += piece.size();
  }
  return first.caught ? &read_ : nullptr;
}

std::span<const std::uint8_t> LoggedFrames::LogBytes(int fd, std::uint64_t offset) {
  Window& w = window_;
  // A miss costs one 16 KiB pread at the offset, retried on EINTR; a failed or empty read leaves
  // fd -1, so the next call reads again.
  const bool held = w.fd == fd && offset >= w.start && offset < w.start + w.size;
  if (!held) {
    if (!w.bytes) w.bytes = std::make_unique<std::uint8_t[]>(kWindowBytes);
    ssize_t got;
    do got = ::pread(fd, w.bytes.get(), kWindowBytes, static_cast<off_t>(offset));
    while (got < 0 && errno == EINTR);
    w.fd = got > 0 ? fd : -1;
    w.start = offset;
    w.size = got > 0 ? static_cast<std::size_t>(got) : 0;
    if (w.size == 0) return {};
  }
  return {w.bytes.get() + (offset - w.start), w.size - (offset - w.start)};
}

}  // namespace corvane
