/*
 * Feeds each accepted record's formatted lines to an OutputTarget. A batch run hands the record to
 * ParallelLines on the target's stream. A live run formats into one reused string and passes it to
 * WriteLive.
 */
#include "outputs/line_output.h"

namespace corvane {

LineOutput::LineOutput(const std::string& path, const OutputContext& context, std::string_view header,
                       ParallelLines::LineWriter appendLines)
    : live_(context.live), target_(path, context), appendLines_(std::move(appendLines)) {
  // Live output skips an empty header, so no empty write reaches the target.
  if (live_) {
    if (!header.empty()) target_.WriteLive(header);
    return;
  }
  target_.Stream() << header;
  batch_.emplace(target_.Stream(), appendLines_);
}

void LineOutput::OnRecordAccepted(const TelemetryRecord& record, std::int64_t number) {
  if (batch_) {
    batch_->OnRecordAccepted(record, number);
    return;
  }
  line_.clear();
  appendLines_(line_, record, number);
  target_.WriteLive(line_);
}

bool LineOutput::Finish() {
  // The batch's pending lines must be finished before the target finishes.
  if (batch_) batch_->Finish();
  return target_.Finish();
}

}  // namespace corvane
