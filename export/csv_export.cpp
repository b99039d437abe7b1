#include "csv_export.h"

#include <array>

#include "channel_table.h"
#include "two_decimal_fields.h"

namespace corvane {

namespace {

// Lines are collected into blocks of about this size before they are written:
// an export of millions of records then costs a few hundred writes.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
// A few milliseconds of formatting: a smooth percentage and a quick stop,
// at no measurable cost.
constexpr std::int64_t kRecordsPerProgress = 4096;

void AppendDataLine(std::string& line, const TelemetryRecord& record, char decimalSeparator) {
  const std::array<double, kChannelSlots> values = record.Values();
  AppendTwoDecimalFields(line, values, decimalSeparator, ';');
}

}  // namespace

std::string CsvHeaderLine() {
  std::string line;
  for (int index = 0; index < kChannelSlots; ++index) {
    if (const Channel* channel = FindChannel(index)) line += channel->name;
    line += ';';
  }
  return line;
}

void AppendCsvDataLine(std::string& text, const TelemetryRecord& record, char decimalSeparator) {
  AppendDataLine(text, record, decimalSeparator);
}

std::string CsvDataLine(const TelemetryRecord& record, char decimalSeparator) {
  std::string line;
  AppendDataLine(line, record, decimalSeparator);
  return line;
}

void WriteCsv(std::ostream& out, const Records& records, char decimalSeparator) {
  WriteCsv(out, records, decimalSeparator, records.RecordCount(), {});
}

bool WriteCsv(std::ostream& out, const Records& records, char decimalSeparator, std::int64_t recordCount,
              const CsvProgress& progress) {
  std::string block;
  block.reserve(kBlockBytes + 4096);
  block += CsvHeaderLine();
  block += "\r\n";
  for (std::int64_t n = 1; n <= recordCount; ++n) {
    AppendDataLine(block, records.At(n), decimalSeparator);
    block += "\r\n";
    if (block.size() >= kBlockBytes) {
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
      if (!out) return true;  // a full disk: formatting the rest would be wasted; the stream tells
      block.clear();
    }
    if (progress && n % kRecordsPerProgress == 0 && n < recordCount && !progress(n, recordCount)) return false;
  }
  out.write(block.data(), static_cast<std::streamsize>(block.size()));
  return !progress || progress(recordCount, recordCount);
}

}  // namespace corvane
