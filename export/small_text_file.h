// Reading a small text file the user keeps beside the program (conf.ini,
// limits.ini). The file is opened without waiting and read only when it is
// a regular file, so a FIFO or a device put in its place cannot hold the
// program up before its window shows.
#pragma once

#include <string>

namespace corvane {

struct SmallTextFile {
  std::string text;
  bool missing = false;  // there is no such file
  // Empty when the file was read; else why not: the system's reason, or
  // "not a regular file".
  std::string reason;
};

SmallTextFile ReadSmallTextFile(const std::string& path);

// The same for a file of secrets, which must be its owner's alone: a file
// that others may read is not read, and `reason` says how to make it private.
SmallTextFile ReadPrivateTextFile(const std::string& path);

}  // namespace corvane
