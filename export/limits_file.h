// limits.ini: a line "NAME=LOW_RED;LOW_YELLOW;HIGH_YELLOW;HIGH_RED" per
// channel, NAME as in the CSV header (in any case), any part empty for no
// such limit, numbers with a "." as decimal separator. The line rules are
// those of conf.ini: "#" starts a comment line, blanks around the name and
// the parts do not count, the last line of a channel wins.
//
// A bad line (an unknown name, not four parts, a part that is not a finite
// number, limits out of order) is reported with its file and line and left
// out; the other lines still apply.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "channel_limits.h"

namespace corvane {

struct LimitsProblem {
  std::string file;
  int line = 0;  // counted from 1; 0 for the file as a whole
  std::string reason;

  // "FILE:LINE: reason", or "FILE: reason" for the file as a whole.
  std::string Text() const;
};

struct LimitsRead {
  LimitSet limits;
  std::vector<LimitsProblem> problems;
  std::vector<std::string> filesRead;  // the files that exist and were read
};

// Applies the lines of `text` over `limits`; `file` names it in problems.
void ParseLimitsText(std::string_view text, const std::string& file, LimitSet& limits,
                     std::vector<LimitsProblem>& problems);

// Reads the files in order, a later file's line replacing an earlier one's
// for the same channel. A missing file is passed over; one that exists but
// cannot be read is a problem.
LimitsRead ReadLimitsFiles(const std::vector<std::string>& paths);

// limits.ini beside the program (`programFolder` ends in "/"), then the
// user's, in the folder of the user's conf.ini.
std::vector<std::string> LimitsFilePaths(const std::string& programFolder);
// The user's limits.ini; empty when the user has no settings folder.
std::string UserLimitsPath();

// What a new limits.ini holds: comments on the form and limits for the
// battery cells, the temperatures and the bus voltages.
std::string DefaultLimitsText();

}  // namespace corvane
