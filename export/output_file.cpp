#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <random>
#include <streambuf>
#include <vector>

#include "system_reason.h"

namespace corvane {

namespace {

// A stream buffer onto a file descriptor that remembers the first failed
// write, so that a full disk is reported with the system's own reason.
class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd) : fd_(fd), buffer_(kBufferBytes) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
  }
  int Error() const { return error_; }

 protected:
  int_type overflow(int_type ch) override {
    if (!Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(ch);
      pbump(1);
    }
    return traits_type::not_eof(ch);
  }

  std::streamsize xsputn(const char* data, std::streamsize count) override {
    // Big blocks go straight to the file instead of through the buffer.
    if (count >= static_cast<std::streamsize>(buffer_.size()))
      return Drain() && WriteAll(data, static_cast<std::size_t>(count)) ? count : 0;
    return std::streambuf::xsputn(data, count);
  }

  int sync() override { return Drain() ? 0 : -1; }

 private:
  static constexpr std::size_t kBufferBytes = std::size_t{1} << 16;

  bool Drain() {
    const bool ok = WriteAll(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return ok;
  }

  bool WriteAll(const char* data, std::size_t count) {
    while (error_ == 0 && count > 0) {
      const ssize_t written = ::write(fd_, data, count);
      if (written < 0) {
        if (errno != EINTR) error_ = errno;
        continue;
      }
      data += written;
      count -= static_cast<std::size_t>(written);
    }
    return error_ == 0;
  }

  int fd_;
  std::vector<char> buffer_;
  int error_ = 0;
};

// The temporary file beside the target; removed unless it was renamed into place.
struct TemporaryFile {
  std::string path;
  int fd = -1;
  bool renamed = false;

  ~TemporaryFile() {
    if (fd >= 0) ::close(fd);
    if (!path.empty() && !renamed) ::unlink(path.c_str());
  }
};

// ".<name>.XXXXXX" with six random letters or digits, hidden in listings.
std::string TemporaryName(const std::string& folder, const std::string& name) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 engine{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string path = folder + "." + name.substr(0, 200) + ".";
  for (int i = 0; i < 6; ++i) path += kLetters[pick(engine)];
  return path;
}

// Creates the temporary file with the mode 0666, which the kernel narrows by
// the umask (mkstemp would give 0600). An existing target keeps its own mode.
int CreateTemporary(const std::string& target, TemporaryFile& temporary) {
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = target.substr(folder.size());
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary.path = TemporaryName(folder, name);
    temporary.fd = ::open(temporary.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (temporary.fd >= 0) break;
    if (errno != EEXIST) {
      const int error = errno;
      temporary.path.clear();
      return error;
    }
  }
  if (temporary.fd < 0) {
    temporary.path.clear();
    return EEXIST;
  }
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
    static_cast<void>(::fchmod(temporary.fd, existing.st_mode & 07777));
  return 0;
}

WriteResult Failure(int error) { return {false, SystemReason(error)}; }

// A device, a FIFO or a socket is no file to replace: renaming a temporary
// file over /dev/null would turn the device into a plain file.
bool IsStreamTarget(const std::string& path) {
  struct stat target {};
  return ::stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode);
}

WriteResult WriteToStandardOutput(const std::function<bool(std::ostream&)>& write) {
  errno = 0;
  if (!write(std::cout)) return {false, {}, true};
  std::cout.flush();
  if (std::cout) return {true, {}};
  return {false, errno != 0 ? SystemReason(errno) : std::string("standard output could not be written")};
}

}  // namespace

WriteResult WriteFileAtomically(const std::string& path, const std::function<void(std::ostream&)>& write) {
  return WriteStoppableFile(path, [&write](std::ostream& out) {
    write(out);
    return true;
  });
}

struct OutputFile::State {
  bool direct = false;  // a device, FIFO or socket: no temporary file
  TemporaryFile temporary;
  int openError = 0;
  std::unique_ptr<DescriptorBuffer> buffer;
  std::ostream stream{nullptr};
  std::string path;
};

OutputFile::OutputFile(const std::string& path) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.path = path;
  s.direct = IsStreamTarget(path);
  if (s.direct) {
    s.temporary.fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (s.temporary.fd < 0) s.openError = errno;
  } else {
    s.openError = CreateTemporary(path, s.temporary);
  }
  if (s.openError != 0) return;
  s.buffer = std::make_unique<DescriptorBuffer>(s.temporary.fd);
  s.stream.rdbuf(s.buffer.get());
}

OutputFile::~OutputFile() = default;

bool OutputFile::IsOpen() const { return state_->openError == 0; }

std::ostream& OutputFile::Stream() { return state_->stream; }

WriteResult OutputFile::Commit() {
  State& s = *state_;
  if (s.openError != 0) return Failure(s.openError);
  s.stream.flush();
  if (s.buffer->Error() != 0) return Failure(s.buffer->Error());
  if (!s.stream) return {false, "the output stream failed"};
  // A delayed allocation can report a full disk only here.
  if (!s.direct && ::fsync(s.temporary.fd) != 0 && errno != EINVAL) return Failure(errno);
  const int closed = ::close(s.temporary.fd);
  s.temporary.fd = -1;
  if (closed != 0) return Failure(errno);
  if (s.direct) return {true, {}};
  if (::rename(s.temporary.path.c_str(), s.path.c_str()) != 0) return Failure(errno);
  s.temporary.renamed = true;
  return {true, {}};
}

WriteResult WriteStoppableFile(const std::string& path, const std::function<bool(std::ostream&)>& write) {
  if (path == "-") return WriteToStandardOutput(write);
  OutputFile output(path);
  if (!output.IsOpen()) return output.Commit();
  if (!write(output.Stream())) return {false, {}, true};  // the temporary file goes with `output`
  return output.Commit();
}

}  // namespace corvane
