#include "read_fault.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <thread>

namespace corvane::test {

bool TraceMe() { return ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0 && ::raise(SIGSTOP) == 0; }

#if defined(__linux__) && defined(__x86_64__)

namespace {

// The next stop of a thread of the traced child, which `thread` names; the
// end of a thread other than the child's first is passed over, and the
// child's own end is left for its runner to collect. False when the child
// ended or time ran out.
bool NextStop(pid_t child, pid_t& thread, int& status, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_ALL, 0, &info, WEXITED | WSTOPPED | WNOHANG | WNOWAIT | __WALL) != 0) return false;
    if (info.si_pid != 0) {
      if (info.si_pid == child && info.si_code != CLD_TRAPPED && info.si_code != CLD_STOPPED) return false;
      thread = info.si_pid;
      if (::waitpid(thread, &status, __WALL) != thread) return false;
      if (WIFSTOPPED(status)) return true;
      continue;
    }
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

bool IsFileOf(pid_t child, unsigned long long fd, const std::filesystem::path& file) {
  std::error_code error;
  const auto target = std::filesystem::read_symlink(
      "/proc/" + std::to_string(child) + "/fd/" + std::to_string(fd), error);
  return !error && target == file;
}

// The signal a stop of `thread` holds for it, 0 for the stops that are the
// tracer's: a system call, clone and exec events, a new thread's first stop.
int SignalFor(int status, bool newThread) {
  const int signal = WSTOPSIG(status);
  if (signal == (SIGTRAP | 0x80) || status >> 16 != 0 || signal == SIGTRAP) return 0;
  return newThread && signal == SIGSTOP ? 0 : signal;
}

// After the failed read: every thread still traced is let go at its next stop.
bool LetGo(pid_t child, std::map<pid_t, bool>& traced, std::chrono::steady_clock::time_point deadline) {
  pid_t thread = 0;
  int status = 0;
  while (!traced.empty() && NextStop(child, thread, status, deadline)) {
    const bool newThread = !traced.contains(thread);
    ::ptrace(PTRACE_DETACH, thread, nullptr, SignalFor(status, newThread));
    traced.erase(thread);
  }
  return true;  // the child runs on, or has ended: its runner sees which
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
  pid_t thread = child;
  if (!NextStop(child, thread, status, deadline) || WSTOPSIG(status) != SIGSTOP) return giveUp();
  // The reads may come from any thread of the child: its threads are traced too.
  ::ptrace(PTRACE_SETOPTIONS, child, nullptr,
           PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_TRACECLONE | PTRACE_O_EXITKILL);

  std::map<pid_t, bool> traced{{child, false}};  // the threads seen, and whether each is inside a call
  pid_t failing = 0;
  int reads = 0;
  int signal = 0;
  for (;;) {
    if (::ptrace(PTRACE_SYSCALL, thread, nullptr, signal) != 0) return giveUp();
    if (!NextStop(child, thread, status, deadline)) return giveUp();
    const bool newThread = traced.emplace(thread, false).second;
    signal = SignalFor(status, newThread);
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) continue;
    bool& inCall = traced[thread];
    inCall = !inCall;
    user_regs_struct regs{};
    if (::ptrace(PTRACE_GETREGS, thread, nullptr, &regs) != 0) return giveUp();
    if (inCall && failing == 0 && regs.orig_rax == SYS_read && IsFileOf(child, regs.rdi, file) &&
        ++reads == failingRead) {
      regs.orig_rax = static_cast<unsigned long long>(-1);  // no such call: the kernel skips it
      if (::ptrace(PTRACE_SETREGS, thread, nullptr, &regs) != 0) return giveUp();
      failing = thread;
    } else if (!inCall && thread == failing) {
      regs.rax = static_cast<unsigned long long>(-EIO);
      if (::ptrace(PTRACE_SETREGS, thread, nullptr, &regs) != 0) return giveUp();
      if (::ptrace(PTRACE_DETACH, thread, nullptr, 0) != 0) return giveUp();
      traced.erase(thread);
      return LetGo(child, traced, deadline);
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
