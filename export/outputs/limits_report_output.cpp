// --limits-report: a line per value out of limits.
#include "limits_report.h"
#include "outputs/line_output.h"
#include "outputs/output_rows.h"

namespace corvane {

namespace {

// Without limits there is no report: the run fails once the other outputs
// are written.
class NoLimitsReport : public Output {
 public:
  bool Finish() override { return false; }
};

}  // namespace

std::unique_ptr<Output> MakeLimitsReportOutput(const OutputRequest& request, const OutputContext& context) {
  std::optional<LimitSet> limits = context.readLimits ? context.readLimits(request.qualifier) : std::nullopt;
  if (!limits) return std::make_unique<NoLimitsReport>();
  const char separator = context.decimalSeparator;
  auto shared = std::make_shared<const LimitSet>(std::move(*limits));
  return std::make_unique<LineOutput>(
      request.path, context, LimitsReportHeader(),
      [shared, separator](std::string& text, const TelemetryRecord& record, std::int64_t number) {
        AppendLimitsReportLines(text, record, number, *shared, separator);
      });
}

}  // namespace corvane
