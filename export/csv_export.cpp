#include "csv_export.h"

#include <cstring>

#include "channel_table.h"
#include "value_text.h"

namespace corvane {

namespace {

// Lines are collected into blocks of about this size before they are written:
// an export of millions of records then costs a few hundred writes.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
// A few milliseconds of formatting: a smooth percentage and a quick stop,
// at no measurable cost.
constexpr std::int64_t kRecordsPerProgress = 4096;

void AppendDataLine(std::string& line, const TelemetryRecord& record, char decimalSeparator) {
  // A fifth of every line is the never-written slots 78 to 99: zeros skip
  // the number formatting. The line is made in a buffer and appended once.
  const char zero[] = {'0', decimalSeparator, '0', '0', ';'};
  char buffer[kChannelSlots * (kSmallTwoDecimalsRoom + 1)];
  char* end = buffer;
  for (const double value : record.Values()) {
    if (value == 0) {
      std::memcpy(end, zero, sizeof zero);
      end += sizeof zero;
    } else if (char* const next = PutSmallTwoDecimals(end, value, decimalSeparator)) {
      *next = ';';
      end = next + 1;
    } else {  // huge or not finite, and its text can be long
      line.append(buffer, end);
      end = buffer;
      AppendTwoDecimals(line, value, decimalSeparator);
      line += ';';
    }
  }
  line.append(buffer, end);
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
