/*
 * Builds a one-line note on a file's rejected entries and merged duplicates; it is empty when both
 * counts are zero.
 */
#include "summary_note.h"

namespace corvane {

namespace {
constexpr std::size_t kLinesShown = 3;  // the status line is one line
}  // namespace

std::string FileNote(const FileSummary& summary) {
  std::string note;
  if (summary.rejectedEntries > 0) {
    note = std::to_string(summary.rejectedEntries) +
           (summary.rejectedEntries == 1 ? " entry" : " entries") + " not in the form (";
    for (std::size_t i = 0; i < summary.rejectedDetails.size() && i < kLinesShown; ++i)
      note += (i > 0 ? "; line " : "line ") + std::to_string(summary.rejectedDetails[i].line) + ": " +
              summary.rejectedDetails[i].reason;
    if (summary.rejectedEntries > kLinesShown) note += "; ...";
    note += ')';
  }
  if (summary.mergedDuplicates > 0) {
    // "; " is added only when the rejected part is already there.
    if (!note.empty()) note += "; ";
    note += std::to_string(summary.mergedDuplicates) +
            (summary.mergedDuplicates == 1 ? " duplicate frame" : " duplicate frames") + " merged";
  }
  return note;
}

}  // namespace corvane
