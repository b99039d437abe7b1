/*
 * Finds and reads the limits for the command line. It uses the file named by --limits, or else the
 * limits files beside the program, or only the user's file when the program's folder is unknown.
 * Each problem in the files is told on err, and a named file that cannot be stat'ed gives no
 * limits.
 */
#include "limits_cli.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <sys/stat.h>

#include "limits_file.h"
#include "system_reason.h"

namespace corvane {

namespace {

// The folder of the running program, ending in "/"; empty when unknown.
std::string ProgramFolder() {
  char path[PATH_MAX];
  // readlink writes no terminator, so the returned length is what builds the string.
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  const std::string program(path, static_cast<std::size_t>(length));
  // With no '/' in the path, rfind gives npos, and npos + 1 wraps to 0, which yields an empty
  // folder.
  return program.substr(0, program.rfind('/') + 1);
}

}  // namespace

std::optional<LimitSet> ReadCliLimits(const std::optional<std::string>& file, std::ostream& err) {
  std::vector<std::string> paths;
  if (file) {
    struct stat status {};
    if (::stat(file->c_str(), &status) != 0) {
      err << "corvane-cli: cannot read " << *file << ": " << SystemReason(errno) << '\n';
      return std::nullopt;
    }
    paths.push_back(*file);
  } else {
    const std::string folder = ProgramFolder();
    paths = folder.empty() ? std::vector<std::string>{UserLimitsPath()} : LimitsFilePaths(folder);
  }
  const LimitsRead read = ReadLimitsFiles(paths);
  for (const LimitsProblem& problem : read.problems) err << "corvane-cli: " << problem.Text() << '\n';
  if (read.filesRead.empty()) {
    // For a named file only its problems are told, while a search also lists where it looked.
    if (!file) {
      err << "corvane-cli: no limits file (looked for";
      for (std::size_t i = 0; i < paths.size(); ++i) err << (i == 0 ? " " : " and ") << paths[i];
      err << "); --limits FILE names one\n";
    }
    return std::nullopt;
  }
  return read.limits;
}

}  // namespace corvane
