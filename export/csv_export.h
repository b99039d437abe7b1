// The CSV export: a header of channel names and one line of 103 values per
// record, every field followed by ";" and every line ended by CR LF.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "records.h"

namespace corvane {

// The header line (without its CR LF): the name of every channel index 0 to
// 102, empty where an index has no channel name.
std::string CsvHeaderLine();
// One data line (without its CR LF): the record's 103 values in the "0.00" form.
std::string CsvDataLine(const TelemetryRecord& record, char decimalSeparator);
// The same line added to `text`, for writers that collect many lines.
void AppendCsvDataLine(std::string& text, const TelemetryRecord& record, char decimalSeparator);
// Called now and then while a CSV is written: `done` of `total` records are
// formatted. It gives whether to go on.
using CsvProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

// Header and every record of the store, in order.
void WriteCsv(std::ostream& out, const Records& records, char decimalSeparator);
// Header and the records 1 to `recordCount`, in order, with `progress` told
// after every few thousand records and once all are formatted. False when
// `progress` asked to stop: the output is incomplete.
bool WriteCsv(std::ostream& out, const Records& records, char decimalSeparator, std::int64_t recordCount,
              const CsvProgress& progress);

}  // namespace corvane
