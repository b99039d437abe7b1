// Writing output files so that a failure never leaves a half-written file or
// destroys an earlier one: the text goes to a temporary file beside the
// target, which is renamed into place only once it is complete.
#pragma once

#include <functional>
#include <ostream>
#include <string>

namespace corvane {

struct WriteResult {
  bool ok = false;
  std::string error;  // the system's reason when !ok and not abandoned
  bool abandoned = false;  // the writer gave up: nothing was written
};

// Calls `write` with a stream onto a temporary file in the target's folder,
// then renames it to `path`. "-" writes to standard output instead, and a
// target that is a device, a FIFO or a socket is written directly.
WriteResult WriteFileAtomically(const std::string& path, const std::function<void(std::ostream&)>& write);
// The same for a writer that may give up half-way (a stopped export): when
// `write` returns false the temporary file is removed and the target is left
// as it was.
WriteResult WriteStoppableFile(const std::string& path, const std::function<bool(std::ostream&)>& write);

}  // namespace corvane
