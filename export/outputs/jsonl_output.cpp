// --jsonl: one JSON object per record; with merged duplicates every station
// and file the frame came from.
#include "jsonl_export.h"
#include "outputs/line_output.h"
#include "outputs/output_rows.h"

namespace corvane {

std::unique_ptr<Output> MakeJsonlOutput(const OutputRequest& request, const OutputContext& context) {
  const Records* merged = context.mergedStore;
  return std::make_unique<LineOutput>(
      request.path, context, "", [merged](std::string& text, const TelemetryRecord& record, std::int64_t number) {
        if (merged) {
          const std::vector<RecordOrigin> origins = merged->Origins(number);
          AppendJsonlLine(text, record, number, &origins);
        } else {
          AppendJsonlLine(text, record, number);
        }
        text += '\n';
      });
}

}  // namespace corvane
