#include "outputs/output_target.h"

#include <cerrno>

#include "system_reason.h"

namespace corvane {

OutputTarget::OutputTarget(const std::string& path, const OutputContext& context)
    : path_(path), context_(context), stream_(&context.standardOutput) {
  if (path == "-") return;
  if (!context.live) {
    file_.emplace(path);
    stream_ = &file_->Stream();
    return;
  }
  liveFile_.open(path, std::ios::binary | std::ios::trunc);
  if (!liveFile_) openError_ = SystemReason(errno);
  stream_ = &liveFile_;
}

void OutputTarget::TellFailure(const std::string& reason) const {
  if (path_ == "-") context_.err << context_.program << ": cannot write to standard output\n";
  else context_.err << context_.program << ": cannot write " << path_ << (reason.empty() ? "" : ": " + reason) << '\n';
}

bool OutputTarget::Finish() {
  stream_->flush();
  if (file_) {
    const WriteResult result = file_->Commit();
    if (!result.ok) TellFailure(result.error);
    return result.ok;
  }
  if (liveFile_.is_open()) liveFile_.close();
  const bool ok = path_ == "-" ? static_cast<bool>(*stream_) : openError_.empty() && !liveFile_.fail();
  if (!ok) TellFailure(openError_);
  return ok;
}

}  // namespace corvane
