// What an Open's decode gave, for the status line: per file
// "/data/day1.kss: 300 records, 11 rejected frames", and over several files
// "3 files: 900 records, 31 rejected frames".
#pragma once

#include <QString>
#include <cstdint>

namespace corvane::ui {

class DecodeTally {
 public:
  void Add(const QString& path, std::uint64_t records, std::uint64_t rejectedFrames);
  int Files() const { return files_; }
  // The latest file's line.
  QString FileText() const { return fileText_; }
  // The line of all files added.
  QString TotalText() const;

 private:
  int files_ = 0;
  std::uint64_t records_ = 0;
  std::uint64_t rejectedFrames_ = 0;
  QString fileText_;
};

}  // namespace corvane::ui
