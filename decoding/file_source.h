// A log file as a byte source.
#pragma once

#include <string>

#include "byte_source.h"

namespace corvane {

class FileSource : public ByteSource {
 public:
  // Opens `path`; Error() says why when it could not be opened.
  explicit FileSource(const std::string& path);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Error() const { return error_; }

  ReadResult Read(std::span<std::uint8_t> buffer, const std::atomic<bool>& stop) override;
  std::uint64_t Size() const override { return size_; }

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::string error_;
};

}  // namespace corvane
