// The stations that heard a record, as the window's time-stamp line, Frame
// Bytes and the table export name them: the record's own station first,
// then those of the duplicates merged into it, each once; a record of a
// KISS log names none.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "records.h"

namespace corvane {

// "Station_22, Station_7"; empty when no station is known.
std::string StationsText(std::span<const RecordOrigin> origins);
// The same of record `position` (1 to RecordCount()) of the store.
std::string StationsText(const Records& records, std::int64_t position);
// "heard by Station_22, Station_7"; empty when no station is known.
std::string HeardByText(const Records& records, std::int64_t position);

}  // namespace corvane
