// Where an output's text goes: standard output for "-"; a file otherwise,
// written to a temporary file and put in place at the end in a batch run,
// or written line by line as it goes in a live run.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "output_file.h"
#include "outputs/output_table.h"

namespace corvane {

class OutputTarget {
 public:
  OutputTarget(const std::string& path, const OutputContext& context);
  ~OutputTarget();
  OutputTarget(const OutputTarget&) = delete;
  OutputTarget& operator=(const OutputTarget&) = delete;

  // Batch: the stream the output's text goes to.
  std::ostream& Stream() { return *stream_; }
  // Live: writes `text` (whole lines) at once. A file that cannot take all of
  // it is cut back to the lines before, so it never ends in half a line; the
  // first failure is told at once, and the run goes on.
  void WriteLive(std::string_view text);
  // Flushes and puts the output in place; false after telling the failure.
  bool Finish();
  bool Opened() const { return openError_.empty() && (!file_ || file_->IsOpen()); }
  // Tells a failure to write the output.
  void TellFailure(const std::string& reason) const;

 private:
  // The system's reason when standard output failed; empty when not known.
  std::string StandardOutputReason() const;
  void TellLiveFailure(const std::string& reason);

  std::string path_;
  const OutputContext& context_;
  std::optional<OutputFile> file_;  // batch
  int liveFile_ = -1;               // live
  std::uint64_t liveBytes_ = 0;     // live: the whole lines written
  std::uint64_t lostWrites_ = 0;    // live: lines (or headers) not written
  std::string liveFailure_;         // live: the first failure's reason
  bool failing_ = false;            // live: the latest write failed
  std::string openError_;
  std::ostream* stream_;
};

}  // namespace corvane
