// Writing output files so that a failure never leaves a half-written file or
// destroys an earlier one: the text goes to a temporary file beside the
// target, which is renamed into place only once it is complete.
#pragma once

#include <functional>
#include <memory>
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

// An output written piece by piece, as a decode goes on, with the same
// guarantees: a regular file or a new path is written to a temporary file
// beside it and renamed into place by Commit; a device, a FIFO or a socket
// is written directly. "-" is the caller's own stream, not handled here.
class OutputFile {
 public:
  explicit OutputFile(const std::string& path);
  ~OutputFile();  // a temporary file not committed is removed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False when the output could not be opened; Commit then gives the reason.
  bool IsOpen() const;
  // The stream onto the output; writes go nowhere when it is not open.
  std::ostream& Stream();
  // Flushes the output and puts it in place.
  WriteResult Commit();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace corvane
