// --csv: a header of channel names and a line of 103 values per record.
#include "csv_export.h"
#include "outputs/line_output.h"
#include "outputs/output_rows.h"

namespace corvane {

std::unique_ptr<Output> MakeCsvOutput(const OutputRequest& request, const OutputContext& context) {
  const char separator = context.decimalSeparator;
  return std::make_unique<LineOutput>(request.path, context, CsvHeaderLine() + "\r\n",
                                      [separator](std::string& text, const TelemetryRecord& record, std::int64_t) {
                                        AppendCsvDataLine(text, record, separator);
                                        text += "\r\n";
                                      });
}

}  // namespace corvane
