/*
 * Collects output in a 64 KiB block and hands it to the descriptor with write(2). overflow and
 * sync drain the block, and xsputn drains it and then writes large blocks directly. WriteAll keeps
 * the errno of the first failure, which FailureReason turns into text. The destructor drains what
 * is left.
 */
#include "standard_output.h"

#include <unistd.h>

#include <cerrno>

#include "system_reason.h"

namespace corvane {

StandardOutputBuffer::StandardOutputBuffer(int fd) : fd_(fd), buffer_(1u << 16) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

StandardOutputBuffer::~StandardOutputBuffer() { Drain(); }

std::string StandardOutputBuffer::FailureReason() const { return error_ == 0 ? std::string() : SystemReason(error_); }

bool StandardOutputBuffer::WriteAll(const char* data, std::size_t count) {
  while (count > 0) {
    const ssize_t wrote = ::write(fd_, data, count);
    // An interrupted write is retried. A write of 0 bytes gives no errno, so it is recorded as
    // ENOSPC, and only the first failure is kept.
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      if (error_ == 0) error_ = wrote < 0 ? errno : ENOSPC;
      return false;
    }
    data += wrote;
    count -= static_cast<std::size_t>(wrote);
  }
  return true;
}

bool StandardOutputBuffer::Drain() {
  const bool ok = WriteAll(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  // The block is reset even on failure, so later writes do not send the failed bytes again.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return ok;
}

// Blocks as big as the buffer (an export's batches of lines) go straight
// to the descriptor: copying them through the buffer would cost as much
// again as writing them.
std::streamsize StandardOutputBuffer::xsputn(const char* data, std::streamsize count) {
  if (count < static_cast<std::streamsize>(buffer_.size())) return std::streambuf::xsputn(data, count);
  return Drain() && WriteAll(data, static_cast<std::size_t>(count)) ? count : 0;
}

StandardOutputBuffer::int_type StandardOutputBuffer::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  // overflow(eof) only drains and reports success.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int StandardOutputBuffer::sync() { return Drain() ? 0 : -1; }

}  // namespace corvane
