// --tlm: the report of one record, as the window shows it.
#include <charconv>

#include "output_file.h"
#include "outputs/output_rows.h"
#include "outputs/output_target.h"
#include "tlm_report.h"

namespace corvane {

namespace {

class TlmOutput : public Output {
 public:
  TlmOutput(const OutputRequest& request, const OutputContext& context)
      : path_(request.path), context_(context), number_(request.qualifier ? std::stoll(*request.qualifier) : 1) {}
  void OnRecordAccepted(const TelemetryRecord& record, std::int64_t number) override {
    // count_ keeps the highest number heard, so Finish can tell how many the logs hold; only the
    // asked record's report text is built.
    count_ = std::max(count_, number);
    if (number == number_) report_ = TlmReport(RecordTexts(record, context_.decimalSeparator));
  }
  bool Finish() override {
    // For example, with --record 5 and 3 records, the error says "there is no record 5 (the logs
    // hold 3)", and no target is made, so nothing is written.
    if (number_ > count_) {
      context_.err << context_.program << ": cannot write " << path_ << ": there is no record " << number_
                   << " (the logs hold " << count_ << ")\n";
      return false;
    }
    OutputTarget target(path_, context_);
    target.Stream() << report_;
    return target.Finish();
  }

 private:
  std::string path_;
  const OutputContext& context_;
  std::int64_t number_;
  std::int64_t count_ = 0;
  std::string report_;
};

}  // namespace

std::string CheckRecordNumber(const std::string& value) {
  std::int64_t number = 0;
  // The end check turns away trailing text such as "3x", the number < 1 check turns away 0 and
  // negatives, and a value too large for int64 sets ec.
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (ec != std::errc{} || end != value.data() + value.size() || number < 1)
    return "--record takes a record number from 1 on, not " + value;
  return {};
}

std::unique_ptr<Output> MakeTlmOutput(const OutputRequest& request, const OutputContext& context) {
  return std::make_unique<TlmOutput>(request, context);
}

}  // namespace corvane
