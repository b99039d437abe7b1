/*
 * Runs the command-line program as a forked child with stdin from /dev/null and stdout and stderr
 * sent to files, then polls until it ends and collects its exit code or signal and the captured
 * text. The parent opens both output files before fork with O_CLOEXEC, so only the child's dup2
 * copies survive exec. ExecChild applies the ChildLimits in a fixed order: the file size limit,
 * then dropping to another user, then, for a read fault, stopping for the tracer just before
 * execve. When readFault is set, FailOneReadOf must run before the wait loop, because the child
 * sits stopped until the parent traces it.
 */
#include "cli_process.h"

#include "read_fault.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>

namespace corvane::test {

namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

[[noreturn]] void ChildFailed(const char* what) {
  // Only write and _exit are used, so the forked child neither flushes stdio buffers copied from
  // the parent nor runs the parent's exit handlers.
  static_cast<void>(::write(STDERR_FILENO, what, std::char_traits<char>::length(what)));
  ::_exit(127);
}

// Between fork and exec, any failure ends the child with 127 and a note on
// its stderr, which the test then shows.
[[noreturn]] void ExecChild(const std::vector<std::string>& args, int out, int err, const ChildLimits& limits) {
  const int in = ::open("/dev/null", O_RDONLY);
  if (in < 0 || ::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0)
    ::_exit(127);
  if (limits.maxFileBytes) {
    // Ignored, SIGXFSZ lets the write fail with EFBIG instead of killing.
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{*limits.maxFileBytes, *limits.maxFileBytes};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ChildFailed("test child: setrlimit failed\n");
  }
  if (limits.asUser) {
    const gid_t group = *limits.asUser;
    // setgroups and setgid must come before setuid, because once root is given up the process may
    // no longer change its groups.
    if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(*limits.asUser) != 0)
      ChildFailed("test child: cannot drop to an unprivileged user\n");
  }
  // TraceMe stops the child before execve, so the tracer sees the exec and every later read.
  if (limits.readFault && !TraceMe()) ChildFailed("test child: cannot be traced\n");
  std::vector<char*> argv;
  std::string program = CORVANE_CLI;
  argv.push_back(program.data());
  // execve takes mutable char pointers, so the arguments are copied into strings that live until
  // the call.
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // The child gets only these settings and not the parent's environment, so its messages use the C
  // locale's wording, such as "Permission denied".
  std::vector<std::string> settings = {"LC_ALL=C", "PATH=/usr/bin:/bin"};
  // A sanitizer build's settings reach the child too.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* value = std::getenv(name)) settings.push_back(std::string(name) + "=" + value);
  std::vector<char*> environment;
  for (std::string& setting : settings) environment.push_back(setting.data());
  environment.push_back(nullptr);
  ::execve(program.c_str(), argv.data(), environment.data());
  ChildFailed("test child: exec of corvane-cli failed\n");
}

}  // namespace

std::optional<uid_t> UnprivilegedUser() {
  if (::geteuid() != 0) return std::nullopt;
  const passwd* nobody = ::getpwnam("nobody");
  return nobody != nullptr ? nobody->pw_uid : 65534;
}

CliRun RunCliProcess(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                     const ChildLimits& limits, int seconds) {
  const std::filesystem::path outPath = scratch / "cli.stdout";
  const std::filesystem::path errPath = scratch / "cli.stderr";
  // With standardOutput set, outPath is never created: out then reads back empty, and removing
  // outPath is a no-op.
  const int out = ::open(limits.standardOutput ? limits.standardOutput->c_str() : outPath.c_str(),
                         O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  CliRun run;
  if (out < 0 || err < 0) {
    run.err = "cannot create the files for the child's output in " + scratch.string();
    return run;
  }
  const pid_t child = ::fork();
  if (child == 0) ExecChild(args, out, err, limits);
  ::close(out);
  ::close(err);
  if (child < 0) {
    run.err = "fork failed";
    return run;
  }

  // One deadline covers both the traced phase and the wait; with 30 seconds and 20 spent tracing,
  // 10 remain for the exit.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  if (limits.readFault && !FailOneReadOf(child, limits.readFault->path, limits.readFault->failingRead, deadline)) {
    // FailOneReadOf has already killed and reaped the child here, so only its stderr is reported.
    run.err = "the read to fail never came: " + ReadAll(errPath);
    return run;
  }
  int status = 0;
  // Polls every 5 ms without blocking so that a hung child can be killed at the deadline; the
  // blocking waitpid after SIGKILL reaps it, leaving SIGKILL in status.
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      run.hung = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Neither macro holds after a fork failure or a failed trace, but those cases returned earlier;
  // otherwise exitCode stays -1 when a signal ended the child.
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  run.out = ReadAll(outPath);
  run.err = ReadAll(errPath);
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  return run;
}

}  // namespace corvane::test
