// Where an output's text goes: standard output for "-"; a file otherwise,
// written to a temporary file and put in place at the end in a batch run,
// or written and flushed as it goes in a live run.
#pragma once

#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include "output_file.h"
#include "outputs/output_table.h"

namespace corvane {

class OutputTarget {
 public:
  OutputTarget(const std::string& path, const OutputContext& context);
  std::ostream& Stream() { return *stream_; }
  // Flushes and puts the output in place; false after telling the failure.
  bool Finish();
  bool Opened() const { return openError_.empty() && (!file_ || file_->IsOpen()); }
  // Tells a failure to write the output.
  void TellFailure(const std::string& reason) const;

 private:
  std::string path_;
  const OutputContext& context_;
  std::optional<OutputFile> file_;  // batch
  std::ofstream liveFile_;          // live
  std::string openError_;
  std::ostream* stream_;
};

}  // namespace corvane
