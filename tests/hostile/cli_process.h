// Runs the real corvane-cli binary as a child process, the way an operator's
// script does, and collects what it printed and how it ended.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvane::test {

struct ChildLimits {
  // Run as this unprivileged user and group instead of root, so that file
  // permissions apply (root reads and writes past them).
  std::optional<uid_t> asUser;
  // RLIMIT_FSIZE: a write beyond this size fails with EFBIG, as on a full disk.
  std::optional<std::uint64_t> maxFileBytes;
  // Make the child's read number `failingRead` of this file fail with EIO
  // (see read_fault.h).
  struct ReadFault {
    std::string path;
    int failingRead;
  };
  std::optional<ReadFault> readFault;
  // Standard output goes to this file (/dev/full: every write fails) instead
  // of the file the run's `out` is read from.
  std::optional<std::string> standardOutput;
};

struct CliRun {
  int exitCode = -1;  // -1 when the child did not exit normally
  int signal = 0;     // the signal that ended it, if one did
  bool hung = false;  // killed after the time limit
  std::string out, err;
};

// The user id of "nobody" to drop to, when the tests run as root.
std::optional<uid_t> UnprivilegedUser();

// Runs corvane-cli with `args` under LC_ALL=C (and the sanitizers' settings),
// stdin from /dev/null, stdout and stderr into files in `scratch`; kills it
// after `seconds`.
CliRun RunCliProcess(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                     const ChildLimits& limits = {}, int seconds = 30);

}  // namespace corvane::test
