// The charted series as CSV: one line per record in view with its position,
// its time stamp and the value of each charted channel, for a spreadsheet
// or a script to take further.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "records.h"

namespace corvane {

struct SeriesRun {
  std::int64_t first;  // records first..last, counted from 1
  std::int64_t last;
};

// "Record;Time;Batt0 Volt [V];..." and a line per record of `runs`, in the
// order given; values with up to 15 significant digits and
// `decimalSeparator`, non-finite ones as "NaN", "Inf" and "-Inf".
void WriteSeriesCsv(std::ostream& out, const Records& records, const std::vector<int>& channels,
                    const std::vector<SeriesRun>& runs, char decimalSeparator);

}  // namespace corvane
