// A read error in the middle of a log, made real: the test traces its child
// with ptrace and turns one read of the log into a failed one (EIO), as a
// dying disk or a dropped network share does. Only on x86-64 Linux.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace corvane::test {

#if defined(__linux__) && defined(__x86_64__)
inline constexpr bool kCanInjectReadErrors = true;
#else
inline constexpr bool kCanInjectReadErrors = false;
#endif

// In the child before exec: asks to be traced and stops until the parent is
// ready. False when it could not.
bool TraceMe();

// In the parent: runs the traced child until its read number `failingRead`
// (counted from 1) of the file at `path` fails with EIO, then lets it run on
// untraced. Returns false when the child ended before that read or the time
// ran out; either way the child is no longer traced.
bool FailOneReadOf(pid_t child, const std::string& path, int failingRead,
                   std::chrono::steady_clock::time_point deadline);

}  // namespace corvane::test
