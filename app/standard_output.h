// corvane-cli's standard output: a buffer over file descriptor 1 that keeps
// the system's reason of its first failed write, so that "cannot write to
// standard output" can say why (a full disk, a closed pipe).
#pragma once

#include <streambuf>
#include <string>
#include <vector>

namespace corvane {

class StandardOutputBuffer : public std::streambuf {
 public:
  explicit StandardOutputBuffer(int fd);
  ~StandardOutputBuffer() override;
  StandardOutputBuffer(const StandardOutputBuffer&) = delete;
  StandardOutputBuffer& operator=(const StandardOutputBuffer&) = delete;
  // The reason of the first failed write; empty while none failed.
  std::string FailureReason() const;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* data, std::streamsize count) override;
  int sync() override;

 private:
  // Writes what the buffer holds; false (and the buffer emptied) on failure.
  bool Drain();
  bool WriteAll(const char* data, std::size_t count);

  int fd_;
  std::vector<char> buffer_;
  int error_ = 0;
};

}  // namespace corvane
