/*
 * Derives output file names from the log's path with std::filesystem. Only the last component's
 * extension is replaced, so a dot in a folder name is left alone. A snapshot's name is imagePath
 * followed by "corvane_" and the log's cleaned file name, or by the extension alone when no log
 * path is given.
 */
#include "output_names.h"

#include <filesystem>

namespace corvane {

namespace {

std::string ReplaceExtension(const std::string& path, const std::string& extension) {
  std::filesystem::path name(path);
  name.replace_extension(extension);
  return name.string();
}

void RemoveAll(std::string& text, const std::string& part) {
  // The search resumes at the erased position, so back-to-back copies such as "pelnix_pelnix_" are
  // both removed.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
}

}  // namespace

std::string ExportPathFor(const std::string& logPath, const std::string& extension) {
  return ReplaceExtension(logPath, extension);
}

std::string SnapshotPathFor(const std::string& imagePath, const std::string& logPath, const std::string& extension) {
  // imagePath is joined as text, not as a path, so it must already end in its separator: "/img/"
  // with ".png" gives "/img/corvane_.png".
  if (logPath.empty()) return imagePath + "corvane_" + extension;
  std::string name = std::filesystem::path(logPath).filename().string();
  RemoveAll(name, "pelnix_");
  // For example "/logs/pelnix_day1.kss" with ".png" gives "/img/corvane_day1.png".
  return imagePath + "corvane_" + ReplaceExtension(name, extension);
}

}  // namespace corvane
