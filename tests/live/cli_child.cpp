/*
 * Runs corvane-cli as a child process with its standard output on a pipe the test reads, standard
 * error written to a file and standard input read from /dev/null. ReadSome does one bounded poll
 * and read into out_. ReadLines and EndWith repeat it in 50 ms steps until a deadline. EndWith
 * signals the child, drains its output and reaps it. The destructor kills and reaps any child that
 * EndWith has not reaped, then closes the read end.
 */
#include "cli_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace corvane::test {

CliChild::CliChild(const std::vector<std::string>& args, const std::filesystem::path& errPath,
                   const std::vector<std::string>& environment) {
  int pipeFds[2];
  // O_CLOEXEC keeps both pipe ends out of the child; the dup2 action gives the child a stdout
  // without that flag, so only fd 1 survives the exec.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // posix_spawn takes mutable char pointers, so the arguments are copied; these copies and
  // `program` must outlive the spawn call.
  std::vector<std::string> copies = args;
  std::string program = CORVANE_CLI;
  std::vector<char*> argv{program.data()};
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // This list replaces the whole environment: the child sees only LC_ALL=C, the caller's settings
  // and any sanitizer options present in the test's own environment.
  std::vector<std::string> settings = {"LC_ALL=C"};
  settings.insert(settings.end(), environment.begin(), environment.end());
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
    if (const char* value = std::getenv(name)) settings.push_back(std::string(name) + "=" + value);
  std::vector<char*> settingPointers;
  for (std::string& setting : settings) settingPointers.push_back(setting.data());
  settingPointers.push_back(nullptr);
  const int failed = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), settingPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  // With the parent's write end closed, read() returns 0 once the child's stdout closes, which
  // ReadSome reports as the end.
  outFd_ = pipeFds[0];
  if (failed != 0) throw std::runtime_error("cannot start corvane-cli");
}

CliChild::~CliChild() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (outFd_ >= 0) ::close(outFd_);
}

bool CliChild::ReadSome(int milliseconds) {
  pollfd waiting{outFd_, POLLIN, 0};
  // A timeout or poll error counts as "keep going"; only a read of 0 bytes or a failed read stops
  // the callers' loops.
  if (::poll(&waiting, 1, milliseconds) <= 0) return true;
  char buffer[65536];
  const ssize_t got = ::read(outFd_, buffer, sizeof buffer);
  if (got <= 0) return false;  // the child closed its output
  out_.append(buffer, static_cast<std::size_t>(got));
  return true;
}

const std::string& CliChild::ReadLines(std::size_t lines, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // Stops at the line count, the deadline or the end of output; for example 31 lines means a
  // header and 30 records.
  while (static_cast<std::size_t>(std::count(out_.begin(), out_.end(), '\n')) < lines &&
         std::chrono::steady_clock::now() < end && ReadSome(50)) {
  }
  return out_;
}

int CliChild::EndWith(int signal, std::chrono::seconds limit) {
  ::kill(pid_, signal);
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end && ReadSome(50)) {
  }
  int status = 0;
  // WNOHANG returns 0 while the child still runs. On timeout pid_ stays set, so the destructor
  // still kills and reaps it.
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid_ = -1;
  // A child ended by a signal also gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace corvane::test
