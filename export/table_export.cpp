/*
 * Writes records as comma-separated lines: a header naming the columns, then per record its
 * number, ISO time, file, stations and finite channel values. Lines gather in one block that is
 * written out whenever it reaches a megabyte, with a progress callback that can stop the export.
 */
#include "table_export.h"

#include <cmath>

#include "channel_table.h"
#include "jsonl_export.h"
#include "record_stations.h"
#include "satnogs/iso_utc.h"
#include "utc_time.h"

namespace corvane {

namespace {

// Bounds the buffered text while keeping writes to the stream few.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
constexpr std::int64_t kRecordsPerProgress = 4096;

void AppendText(std::string& out, std::string_view text) {
  // Only texts holding a comma, quote or line end are quoted, with inner quotes doubled: a"b
  // becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

std::string TableHeaderLine() {
  std::string line = "record,time,file,stations";
  for (const Channel& channel : ChannelTable) {
    // Skipped here and in AppendTableLine alike, so values line up with their header columns.
    if (channel.name.empty()) continue;
    line += ',';
    AppendText(line, channel.name);
  }
  return line;
}

void AppendTableLine(std::string& text, const TelemetryRecord& record, std::int64_t number, std::string_view stations) {
  text += std::to_string(number);
  text += ',';
  if (const auto ms = ParseUtcMilliseconds(record.Utc())) text += IsoUtc(*ms, true);
  text += ',';
  AppendText(text, record.File());
  text += ',';
  AppendText(text, stations);
  const auto values = record.Values();
  char buffer[kJsonNumberRoom];
  for (const Channel& channel : ChannelTable) {
    if (channel.name.empty()) continue;
    text += ',';
    const double value = values[static_cast<std::size_t>(channel.index)];
    if (std::isfinite(value)) text.append(buffer, PutJsonNumber(buffer, value));
  }
}

bool WriteTable(std::ostream& out, const Records& records, std::int64_t recordCount, const CsvProgress& progress) {
  std::string block = TableHeaderLine() + "\n";
  for (std::int64_t n = 1; n <= recordCount; ++n) {
    AppendTableLine(block, records.At(n), n, StationsText(records, n));
    block += '\n';
    if (block.size() >= kBlockBytes) {
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
      // A failed write stops with true, so the caller tells it from a cancel only by the stream's
      // state.
      if (!out) return true;  // a full disk: the stream tells
      block.clear();
    }
    // Skipped for the last record, which the final call after the loop reports.
    if (progress && n % kRecordsPerProgress == 0 && n < recordCount && !progress(n, recordCount)) return false;
  }
  out.write(block.data(), static_cast<std::streamsize>(block.size()));
  return !progress || progress(recordCount, recordCount);
}

}  // namespace corvane
