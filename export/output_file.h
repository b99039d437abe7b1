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
  std::string error;  // the system's reason when !ok
};

// Calls `write` with a stream onto a temporary file in the target's folder,
// then renames it to `path`. "-" writes to standard output instead.
WriteResult WriteFileAtomically(const std::string& path, const std::function<void(std::ostream&)>& write);

}  // namespace corvane
