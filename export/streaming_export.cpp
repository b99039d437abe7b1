/*
 * Observers that write each accepted record as it arrives: CSV with CR LF line ends and a header
 * written at construction, or JSON lines that carry the record number.
 */
#include "streaming_export.h"

#include "csv_export.h"
#include "jsonl_export.h"

namespace corvane {

StreamingCsv::StreamingCsv(std::ostream& out, char decimalSeparator) : out_(out), decimalSeparator_(decimalSeparator) {
  out_ << CsvHeaderLine() << "\r\n" << std::flush;
}

// The record number is not part of a CSV line; only the JSON line writes it.
void StreamingCsv::OnRecordAccepted(const TelemetryRecord& record, std::int64_t /*number*/) {
  out_ << CsvDataLine(record, decimalSeparator_) << "\r\n" << std::flush;
}

void StreamingJsonl::OnRecordAccepted(const TelemetryRecord& record, std::int64_t number) {
  out_ << JsonlLine(record, number) << '\n' << std::flush;
}

}  // namespace corvane
