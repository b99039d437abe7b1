/*
 * Keeps text items in an append-only items file and hands them to a peer from sender threads.
 * Append writes and syncs a length-prefixed record. Claim gives each sender the next unclaimed
 * record into a window of at most inFlight_ entries. Deliver retries the delivery function with
 * doubling pauses, and Finish moves doneOffset_ past the answered run at the window's front and
 * rewrites the done file. Offsets, window and status are shared under mutex_, which is dropped
 * around item reads, delivery and setting aside.
 */
#include "outbox/outbox.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "system_reason.h"

namespace corvane {

namespace {

// The longest item header: up to 20 digits and its newline.
constexpr std::size_t kHeaderBytes = 21;

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as a failure too, so the loop cannot spin on a file that takes
    // nothing.
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Reads exactly `size` bytes at `offset`; fewer when the file ends first.
std::size_t ReadAt(int fd, char* into, std::size_t size, std::uint64_t offset) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, into + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// Replaces `path` with `text` so that a crash leaves the old or the new text.
bool ReplaceFile(const std::string& path, std::string_view text) {
  const std::string fresh = path + ".new";
  const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // fsync comes before rename, so the new name never points at text not yet on disk.
  const bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
  ::close(fd);
  // rename replaces the old file in one step, so a reader sees the old offset or the new one; a
  // leftover ".new" is emptied by O_TRUNC next time.
  return ok && ::rename(fresh.c_str(), path.c_str()) == 0;
}

std::string OneLine(std::string text) {
  // The answer goes on one "# " line of the rejected file, which a line break would split.
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::replace(text.begin(), text.end(), '\r', ' ');
  return text;
}

}  // namespace

Outbox::Outbox(std::string folder, DeliverItem deliver, OutboxTimes times, unsigned inFlight)
    : folder_(std::move(folder)), deliver_(std::move(deliver)), times_(times), inFlight_(std::max(inFlight, 1u)) {
  lastProgress_ = std::chrono::steady_clock::now();
  // After a failed open no sender starts and error_ is set, so Append refuses every item.
  if (!Open()) return;
  for (unsigned n = 0; n < inFlight_; ++n) senders_.emplace_back(&Outbox::Send, this);
}

Outbox::~Outbox() {
  {
    const std::lock_guard lock(mutex_);
    // stop_ is set under the mutex so that a sender between its check and its wait cannot miss the
    // notify.
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& sender : senders_) sender.join();
  if (itemsFd_ >= 0) ::close(itemsFd_);
}

void Outbox::Fail(const std::string& what, int error) {
  // Only the first failure is kept; both wakes make senders leave their loops and WaitUntilDone
  // return.
  if (error_.empty()) error_ = what + ": " + SystemReason(error);
  progressed_.notify_all();
  wake_.notify_all();
}

std::string Outbox::Error() const {
  const std::lock_guard lock(mutex_);
  return error_;
}

bool Outbox::Open() {
  std::error_code made;
  std::filesystem::create_directories(folder_, made);
  const std::string items = folder_ + "/items";
  itemsFd_ = ::open(items.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (itemsFd_ < 0) {
    Fail(items, errno);
    return false;
  }
  // Two runs sending the same items would send them twice and mark each
  // other's items done.
  if (::flock(itemsFd_, LOCK_EX | LOCK_NB) != 0) {
    const int reason = errno;
    // Set directly, not through Fail, which would add the system's reason to this message.
    if (reason == EWOULDBLOCK) error_ = items + ": in use by another run of the program";
    else Fail(items, reason);
    return false;
  }
  return RecoverItems();
}

// Reads the done offset and drops a torn item at the end (a crash while it
// was appended: it was never handed on, so its writer still had it).
bool Outbox::RecoverItems() {
  const std::string donePath = folder_ + "/done";
  if (const int fd = ::open(donePath.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
    char text[32] = {};
    // The done file holds a decimal number; from_chars stops at its newline, and unreadable text
    // leaves doneOffset_ at 0.
    const std::size_t got = ReadAt(fd, text, sizeof text - 1, 0);
    ::close(fd);
    std::from_chars(text, text + got, doneOffset_);
  } else if (errno != ENOENT) {
    Fail(donePath, errno);
    return false;
  }
  struct stat info {};
  if (::fstat(itemsFd_, &info) != 0) {
    Fail(folder_ + "/items", errno);
    return false;
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  // A crash between emptying the items and writing the offset 0.
  if (doneOffset_ > size) doneOffset_ = 0;
  std::uint64_t offset = doneOffset_;
  std::string item;
  std::uint64_t next = 0;
  // The first item that cannot be read whole ends the walk and is cut off with all after it: whole
  // records up to byte 40 plus 5 bytes of a torn one give size 45, and the file is cut to 40.
  while (offset < size && ReadItem(offset, item, next)) {
    ++status_.waitingItems;
    offset = next;
  }
  if (offset < size && ::ftruncate(itemsFd_, static_cast<off_t>(offset)) != 0) {
    Fail(folder_ + "/items", errno);
    return false;
  }
  endOffset_ = offset;
  // Claiming starts at the done mark, so items in flight when an earlier run ended are sent again.
  claimOffset_ = doneOffset_;
  return true;
}

bool Outbox::ReadHeader(std::uint64_t offset, std::uint64_t& start, std::uint64_t& next) const {
  char header[kHeaderBytes];
  const std::size_t got = ReadAt(itemsFd_, header, sizeof header, offset);
  const char* newline = static_cast<const char*>(std::memchr(header, '\n', got));
  std::uint64_t length = 0;
  // A header "12\n" at offset 100 gives start 103 and next 116: twelve bytes and the closing
  // newline.
  if (newline == nullptr || std::from_chars(header, newline, length).ptr != newline) return false;
  start = offset + static_cast<std::uint64_t>(newline - header) + 1;
  next = start + length + 1;
  return true;
}

bool Outbox::ReadItem(std::uint64_t offset, std::string& item, std::uint64_t& next) const {
  std::uint64_t start = 0;
  if (!ReadHeader(offset, start, next)) return false;
  const std::uint64_t length = next - start - 1;
  item.resize(length + 1);
  // The closing newline is read with the bytes; a short read or another byte there means a torn
  // item.
  if (ReadAt(itemsFd_, item.data(), item.size(), start) != item.size() || item.back() != '\n') return false;
  item.pop_back();
  return true;
}

bool Outbox::Append(std::string_view item) {
  // Header, bytes and end are written one after the other rather than
  // copied into one record: an item can be megabytes.
  const std::string header = std::to_string(item.size()) + '\n';
  const std::uint64_t recordSize = header.size() + item.size() + 1;
  // The lock is held through write and fsync so that appends never interleave and endOffset_
  // matches the file.
  const std::lock_guard lock(mutex_);
  if (!error_.empty()) return false;
  if (!WriteAll(itemsFd_, header) || !WriteAll(itemsFd_, item) || !WriteAll(itemsFd_, "\n") ||
      ::fsync(itemsFd_) != 0) {
    // errno is taken before ftruncate, which could change it.
    const int reason = errno;
    // What was written of it would read as a torn item: cut it off again.
    if (::ftruncate(itemsFd_, static_cast<off_t>(endOffset_)) != 0) {}
    Fail(folder_ + "/items", reason);
    return false;
  }
  // An item of 5 bytes takes "5\n", the 5 bytes and a newline: 8 bytes.
  endOffset_ += recordSize;
  ++status_.waitingItems;
  wake_.notify_all();
  return true;
}

bool Outbox::MarkDone(std::uint64_t offset) {
  if (ReplaceFile(folder_ + "/done", std::to_string(offset) + '\n')) return true;
  Fail(folder_ + "/done", errno);
  return false;
}

int Outbox::SetAside(std::string_view item, const std::string& answer) const {
  // Senders set items aside without mutex_, so this lock keeps two records from interleaving.
  const std::lock_guard lock(setAsideMutex_);
  const std::string path = RejectedPath();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  std::string record = "# " + OneLine(answer) + '\n';
  record.append(item).push_back('\n');
  const bool ok = fd >= 0 && WriteAll(fd, record) && ::fsync(fd) == 0;
  const int reason = ok ? 0 : errno;
  if (fd >= 0) ::close(fd);
  return reason;
}

// With every item done the file starts over, so that it does not grow for
// ever; the offset is reset after the cut, and a crash in between is seen
// at the next start as an offset past the end.
bool Outbox::EmptyWhenAllDone() {
  if (doneOffset_ != endOffset_ || endOffset_ == 0) return true;
  if (::ftruncate(itemsFd_, 0) != 0) {
    Fail(folder_ + "/items", errno);
    return false;
  }
  doneOffset_ = claimOffset_ = endOffset_ = 0;
  // If this fails the done file keeps an offset past the emptied file, which RecoverItems resets
  // to 0.
  return MarkDone(0);
}

void Outbox::Send() {
  std::string item;
  std::unique_lock lock(mutex_);
  while (!stop_ && error_.empty()) {
    std::uint64_t offset = 0, next = 0;
    if (!Claim(offset, next)) {
      // Woken by Append, by Finish freeing room, by a stop or by a failure.
      wake_.wait(lock);
      continue;
    }
    DeliveryAnswer answer;
    // A false ends this sender with its item still in the window, not done.
    if (!Deliver(offset, item, answer, lock) || !Finish(offset, answer)) break;
  }
}

bool Outbox::Claim(std::uint64_t& offset, std::uint64_t& next) {
  // A full window holds a thread back even while items wait.
  if (claimOffset_ == endOffset_ || window_.size() >= inFlight_) return false;
  std::uint64_t start = 0;
  if (!ReadHeader(claimOffset_, start, next)) {
    Fail(folder_ + "/items: the item at byte " + std::to_string(claimOffset_), EIO);
    return false;
  }
  offset = claimOffset_;
  claimOffset_ = next;
  window_.push_back({offset, next, false, {}});
  return true;
}

bool Outbox::Deliver(std::uint64_t offset, std::string& item, DeliveryAnswer& answer,
                     std::unique_lock<std::mutex>& lock) {
  lock.unlock();
  std::uint64_t next = 0;
  // Reading unlocked is possible because the file is only emptied when no item is in the window.
  const bool read = ReadItem(offset, item, next);
  lock.lock();
  if (!read) {
    Fail(folder_ + "/items: the item at byte " + std::to_string(offset), EIO);
    return false;
  }
  // With the default times the pauses run 1 s, 2 s, 4 s and on; the tenth is capped at 300 s.
  for (auto wait = times_.firstWait;; wait = std::min(wait * 2, times_.longestWait)) {
    lock.unlock();
    // The delivery function runs unlocked, so up to inFlight_ senders deliver at once.
    answer = deliver_(item, stop_);
    const int setAsideError = answer.verdict == Delivery::Refused ? SetAside(item, answer.answer) : 0;
    lock.lock();
    if (setAsideError != 0) {
      Fail(RejectedPath(), setAsideError);
      return false;
    }
    if (answer.verdict != Delivery::Retry) return true;
    status_.lastFailure = answer.answer;
    progressed_.notify_all();
    // Only a stop or a failure ends the pause early; a new item does not.
    wake_.wait_for(lock, wait, [&] { return stop_ || !error_.empty(); });
    if (stop_ || !error_.empty()) return false;
  }
}

bool Outbox::Finish(std::uint64_t offset, const DeliveryAnswer& answer) {
  for (InFlight& entry : window_) {
    if (entry.offset != offset) continue;
    entry.answered = true;
    entry.answer = answer;
  }
  std::uint64_t done = doneOffset_;
  // With A, B and C in the window and only B and C answered, nothing moves; once A is answered all
  // three go and the mark reaches C's next.
  for (; !window_.empty() && window_.front().answered; window_.pop_front()) {
    const InFlight& front = window_.front();
    done = front.next;
    --status_.waitingItems;
    if (front.answer.verdict == Delivery::Accepted) {
      ++status_.delivered;
    } else if (status_.refused++ == 0) {
      status_.firstRefusal = front.answer.answer;
    }
  }
  if (done == doneOffset_) return true;
  doneOffset_ = done;
  if (!MarkDone(done) || !EmptyWhenAllDone()) return false;
  status_.lastFailure.clear();
  lastProgress_ = std::chrono::steady_clock::now();
  progressed_.notify_all();
  wake_.notify_all();  // room in the window
  return true;
}

OutboxStatus Outbox::Status() const {
  const std::lock_guard lock(mutex_);
  return status_;
}

bool Outbox::WaitUntilDone(std::chrono::milliseconds patience, const std::function<void(const OutboxStatus&)>& tick) {
  std::unique_lock lock(mutex_);
  lastProgress_ = std::chrono::steady_clock::now();
  while (status_.waitingItems > 0 && error_.empty()) {
    // Patience counts from the latest item done, so a peer that keeps taking items is waited for
    // however long that takes.
    if (std::chrono::steady_clock::now() - lastProgress_ > patience) return false;
    if (tick) {
      const OutboxStatus status = status_;
      lock.unlock();
      tick(status);
      lock.lock();
    }
    // Waking at least every 200 ms lets the patience check and the tick run without progress.
    progressed_.wait_for(lock, std::min<std::chrono::milliseconds>(patience, std::chrono::milliseconds(200)));
  }
  return error_.empty();
}

}  // namespace corvane
