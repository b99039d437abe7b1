#include "output_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "system_reason.h"

namespace corvane {

namespace {

// What identifies a file whatever name it goes by: its device and inode when
// it exists, else its folder's device and inode and its name in the folder
// (the file an output would create).
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::string nameInFolder;
  bool operator==(const FileIdentity&) const = default;
};

// The folder `path` names its file in.
std::optional<FileIdentity> FolderOf(const std::string& path) {
  const std::filesystem::path name(path);
  struct stat info {};
  if (::stat(name.has_parent_path() ? name.parent_path().c_str() : ".", &info) != 0) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino, {}};
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return FileIdentity{info.st_dev, info.st_ino, {}};
  std::optional<FileIdentity> identity = FolderOf(path);  // none: the output's own failure tells
  if (identity) identity->nameInFolder = std::filesystem::path(path).filename().string();
  return identity;
}

// The recorder appends to DIR/corvane_YYYY-MM-DD.kss: an output of that name
// in DIR would be written into a recording.
bool NamedLikeARecording(const std::string& path, const std::string& recordingFolder) {
  const std::string name = std::filesystem::path(path).filename().string();
  if (!name.starts_with("corvane_") || !name.ends_with(".kss")) return false;
  struct stat info {};
  const auto folder = FolderOf(path);
  return folder && ::stat(recordingFolder.empty() ? "." : recordingFolder.c_str(), &info) == 0 &&
         folder->device == info.st_dev && folder->inode == info.st_ino;
}

bool IsDevice(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

struct NamedFile {
  std::string what;  // "the input day.kss", "--csv"
  std::string path;
  FileIdentity identity;
};

}  // namespace

std::string OutputPathClash(const Options& options) {
  std::vector<NamedFile> inputs;
  std::vector<std::string> inputPaths = options.logs;
  if (options.follow) inputPaths.push_back(*options.follow);
  for (const std::string& path : inputPaths) {
    // An input not there yet could be made by an output (a followed log is
    // opened after the outputs): it is named by its folder and name.
    if (path == "-") continue;
    if (const auto identity = IdentityOf(path)) inputs.push_back({"the input " + path, path, *identity});
  }
  std::vector<NamedFile> outputs;
  for (const RequestedOutput& output : options.outputs) {
    const std::string& path = output.request.path;
    if (path == "-") continue;
    const auto identity = IdentityOf(path);
    if (!identity || IsDevice(path)) continue;  // /dev/null takes any number of outputs
    const std::string option(output.row->option);
    if (options.recordLog && NamedLikeARecording(path, *options.recordLog))
      return option + " " + path + " would be written into a recording of --record-log";
    for (const NamedFile& input : inputs)
      if (input.identity == *identity)
        return option + " " + path + " is " + input.what + (input.path == path ? "" : " by another name") +
               ": an output cannot overwrite an input";
    for (const NamedFile& other : outputs)
      if (other.identity == *identity)
        return other.what + " " + other.path + " and " + option + " " + path + " name the same file";
    outputs.push_back({option, path, *identity});
  }
  return {};
}

std::string PrepareRecordingFolder(const std::string& folder) {
  const std::string path = folder.empty() ? "." : folder;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno != ENOENT || ::mkdir(path.c_str(), 0777) != 0) {
      const int error = errno;
      return "--record-log: cannot create the folder " + folder + ": " + SystemReason(error);
    }
    return {};
  }
  if (!S_ISDIR(info.st_mode)) return "--record-log: " + folder + " is not a folder";
  if (::access(path.c_str(), W_OK | X_OK) != 0) {
    const int error = errno;
    return "--record-log: cannot write into the folder " + folder + ": " + SystemReason(error);
  }
  return {};
}

}  // namespace corvane
