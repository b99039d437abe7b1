// corvane-cli as a child process whose standard output the test reads while
// it runs, and which the test ends with a signal, as an operator's Ctrl-C does.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace corvane::test {

class CliChild {
 public:
  // Starts corvane-cli with `args` under LC_ALL=C and the `environment`
  // settings ("NAME=value"); stderr goes to `errPath`.
  CliChild(const std::vector<std::string>& args, const std::filesystem::path& errPath,
           const std::vector<std::string>& environment = {});
  ~CliChild();  // kills a child still running

  // Reads standard output until it holds `lines` lines or `limit` passed.
  // The lines read so far.
  const std::string& ReadLines(std::size_t lines, std::chrono::seconds limit);
  // Sends `signal`, reads the rest of the output and waits for the end (at
  // most `limit`). The exit code, or -1 when it did not exit normally in time.
  int EndWith(int signal, std::chrono::seconds limit);
  const std::string& Out() const { return out_; }

 private:
  bool ReadSome(int milliseconds);

  pid_t pid_ = -1;
  int outFd_ = -1;
  std::string out_;
};

}  // namespace corvane::test
