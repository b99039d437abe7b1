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

bool StandardOutputBuffer::Drain() {
  const char* next = pbase();
  while (next < pptr()) {
    const ssize_t wrote = ::write(fd_, next, static_cast<std::size_t>(pptr() - next));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      if (error_ == 0) error_ = wrote < 0 ? errno : ENOSPC;
      setp(buffer_.data(), buffer_.data() + buffer_.size());
      return false;
    }
    next += wrote;
  }
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return true;
}

StandardOutputBuffer::int_type StandardOutputBuffer::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int StandardOutputBuffer::sync() { return Drain() ? 0 : -1; }

}  // namespace corvane
