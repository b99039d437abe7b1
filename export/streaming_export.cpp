#include "streaming_export.h"

#include "csv_export.h"
#include "jsonl_export.h"

namespace corvane {

StreamingCsv::StreamingCsv(std::ostream& out, char decimalSeparator, bool flushEachLine)
    : out_(out), decimalSeparator_(decimalSeparator), flushEachLine_(flushEachLine) {
  out_ << CsvHeaderLine() << "\r\n";
  if (flushEachLine_) out_.flush();
}

void StreamingCsv::OnRecordAccepted(const TelemetryRecord& record, std::int64_t /*number*/) {
  out_ << CsvDataLine(record, decimalSeparator_) << "\r\n";
  if (flushEachLine_) out_.flush();
}

void StreamingJsonl::OnRecordAccepted(const TelemetryRecord& record, std::int64_t number) {
  out_ << JsonlLine(record, number) << '\n';
  if (flushEachLine_) out_.flush();
}

}  // namespace corvane
