#include "read_fault.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <thread>

namespace corvane::test {

bool TraceMe() { return ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0 && ::raise(SIGSTOP) == 0; }

#if defined(__linux__) && defined(__x86_64__)

namespace {

// The next stop of the traced child; false when it ended or time ran out.
bool NextStop(pid_t child, int& status, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const pid_t got = ::waitpid(child, &status, WNOHANG);
    if (got == child) return WIFSTOPPED(status);
    if (got < 0 || std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

bool IsFileOf(pid_t child, unsigned long long fd, const std::filesystem::path& file) {
  std::error_code error;
  const auto target = std::filesystem::read_symlink(
      "/proc/" + std::to_string(child) + "/fd/" + std::to_string(fd), error);
  return !error && target == file;
}

}  // namespace

bool FailOneReadOf(pid_t child, const std::string& path, int failingRead,
                   std::chrono::steady_clock::time_point deadline) {
  const std::filesystem::path file = std::filesystem::canonical(path);
  const auto giveUp = [&] {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return false;
  };
  int status = 0;
  if (!NextStop(child, status, deadline) || WSTOPSIG(status) != SIGSTOP) return giveUp();
  ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);

  bool inCall = false, failing = false;
  int reads = 0;
  int signal = 0;
  for (;;) {
    if (::ptrace(PTRACE_SYSCALL, child, nullptr, signal) != 0) return giveUp();
    signal = 0;
    if (!NextStop(child, status, deadline)) return giveUp();
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      // A signal for the child goes on to it; the stop at exec is ours.
      if (status >> 16 == 0 && WSTOPSIG(status) != SIGTRAP) signal = WSTOPSIG(status);
      continue;
    }
    inCall = !inCall;
    user_regs_struct regs{};
    if (::ptrace(PTRACE_GETREGS, child, nullptr, &regs) != 0) return giveUp();
    if (inCall && regs.orig_rax == SYS_read && IsFileOf(child, regs.rdi, file) && ++reads == failingRead) {
      regs.orig_rax = static_cast<unsigned long long>(-1);  // no such call: the kernel skips it
      failing = ::ptrace(PTRACE_SETREGS, child, nullptr, &regs) == 0;
      if (!failing) return giveUp();
    } else if (!inCall && failing) {
      regs.rax = static_cast<unsigned long long>(-EIO);
      if (::ptrace(PTRACE_SETREGS, child, nullptr, &regs) != 0) return giveUp();
      return ::ptrace(PTRACE_DETACH, child, nullptr, 0) == 0 || giveUp();
    }
  }
}

#else

bool FailOneReadOf(pid_t child, const std::string&, int, std::chrono::steady_clock::time_point) {
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  return false;
}

#endif

}  // namespace corvane::test
