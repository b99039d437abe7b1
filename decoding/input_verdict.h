// What to tell about an input beyond its counts: that it held nothing this
// program can decode (and what it seems to be instead), or that most of its
// frames were rejected. The command line prints it; the window can show it.
#pragma once

#include <string>

#include "file_summary.h"

namespace corvane {

struct InputVerdict {
  std::string text;               // empty when there is nothing to tell
  bool nothingDecodable = false;  // no frame became a record (nor merged into one)
};

// Judges a summary of an input that was read (an input that failed has its
// error instead; a stopped one is not judged).
InputVerdict JudgeInput(const FileSummary& summary);

}  // namespace corvane
