// --table: the table export for analysis tools, a line per record with its
// time, file, stations and every channel at full precision.
#include "outputs/line_output.h"
#include "outputs/output_rows.h"
#include "record_stations.h"
#include "table_export.h"

namespace corvane {

std::unique_ptr<Output> MakeTableOutput(const OutputRequest& request, const OutputContext& context) {
  const Records* merged = context.mergedStore;
  return std::make_unique<LineOutput>(
      request.path, context, TableHeaderLine() + "\n",
      [merged](std::string& text, const TelemetryRecord& record, std::int64_t number) {
        const std::string stations =
            merged ? StationsText(*merged, number) : StationsText(std::span<const RecordOrigin>(&record.Origin(), 1));
        AppendTableLine(text, record, number, stations);
        text += '\n';
      });
}

}  // namespace corvane
