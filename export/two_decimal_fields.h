// Many values in the two-decimal text form ("0.00", see TwoDecimalsText),
// each followed by a field end: the lines of the CSV export. Where the
// processor has AVX-512 (F, BW, DQ, CD) the values' digits are worked out
// eight at a time, where it has AVX2 and FMA four at a time, and the texts
// then laid down one after another; elsewhere one value at a time.
// Both ways give the text of TwoDecimalsText exactly.
#pragma once

#include <span>
#include <string>

namespace corvane {

enum class FieldsPath { OneAtATime, Avx2Fma, Avx512 };

// Whether this processor can take `path`.
bool ProcessorRuns(FieldsPath path);

// The texts of `values`, each followed by `fieldEnd`, appended to `out`, by
// the quickest path this processor runs.
void AppendTwoDecimalFields(std::string& out, std::span<const double> values, char decimalSeparator,
                            char fieldEnd);
// The same by `path`, which the processor must run.
void AppendTwoDecimalFields(std::string& out, std::span<const double> values, char decimalSeparator,
                            char fieldEnd, FieldsPath path);

}  // namespace corvane
