// An output of one line (or a few) per record: the lines are formatted on
// two threads in a batch run and flushed one by one in a live run, so a
// pipe's reader sees every record as it arrives.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "outputs/output_table.h"
#include "outputs/output_target.h"
#include "parallel_lines.h"

namespace corvane {

class LineOutput : public Output {
 public:
  // `header` goes first, as it is.
  LineOutput(const std::string& path, const OutputContext& context, std::string_view header,
             ParallelLines::LineWriter appendLines);
  DecodeEvents Wants() const override { return {DecodeEvent::RecordAccepted}; }
  void OnRecordAccepted(const TelemetryRecord& record, std::int64_t number) override;
  bool Finish() override;
  bool Opened() const override { return target_.Opened(); }

 private:
  bool live_;
  OutputTarget target_;
  ParallelLines::LineWriter appendLines_;
  std::optional<ParallelLines> batch_;
  std::string line_;  // live: reused
};

}  // namespace corvane
