// --rejected: the frames that became no record, as CSV.
#include "outputs/output_rows.h"
#include "outputs/output_target.h"
#include "rejected_csv.h"
#include "rejected_frames.h"

namespace corvane {

namespace {

class RejectedOutput : public Output {
 public:
  // Frames are only gathered while decoding; no file is opened or created until Finish.
  RejectedOutput(const OutputRequest& request, const OutputContext& context) : path_(request.path), context_(context) {}
  DecodeEvents Wants() const override { return list_.Wants(); }
  void OnFrameRejected(const RejectedFrame& frame) override { list_.OnFrameRejected(frame); }
  bool Finish() override {
    OutputTarget target(path_, context_);
    WriteRejectedCsv(target.Stream(), list_);
    if (!target.Finish()) return false;
    // The note about frames beyond the list's limit comes only after a successful write, and it
    // does not make Finish fail.
    if (const std::uint64_t rest = list_.NotKept(); rest > 0)
      context_.err << context_.program << ": " << path_ << ": the first " << list_.KeptCount()
                   << " frames not decoded are written, " << rest << " more are not\n";
    return true;
  }

 private:
  std::string path_;
  const OutputContext& context_;
  RejectedFrameList list_;
};

}  // namespace

std::unique_ptr<Output> MakeRejectedOutput(const OutputRequest& request, const OutputContext& context) {
  return std::make_unique<RejectedOutput>(request, context);
}

}  // namespace corvane
