// The table export for analysis tools (pandas, R, spreadsheets): values
// separated by commas, a header naming every column, then a line per record
// with its number, its time in ISO 8601 UTC ("2024-03-10T09:53:03.120Z",
// empty when the record has none), its file, the stations that heard it and
// every named channel at full precision: the shortest text that reads back
// as the same double (the JSON lines' number text), empty where a value is
// not finite. Texts holding a comma, a quote or a line end are quoted.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "csv_export.h"
#include "records.h"

namespace corvane {

// The header line, without its line end.
std::string TableHeaderLine();
// The line of record `number` (without its line end) added to `text`;
// `stations` as StationsText gives them.
void AppendTableLine(std::string& text, const TelemetryRecord& record, std::int64_t number, std::string_view stations);
// Header and the records 1 to `recordCount`, in order, with `progress` told
// now and then and once all are formatted. False when `progress` asked to
// stop: the output is incomplete.
bool WriteTable(std::ostream& out, const Records& records, std::int64_t recordCount, const CsvProgress& progress = {});

}  // namespace corvane
