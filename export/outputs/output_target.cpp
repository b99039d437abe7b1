/*
 * Sends an output's text to standard output for "-". Otherwise, a batch run writes into an
 * OutputFile that is committed at Finish, and a live run writes through a descriptor opened here.
 * WriteLive counts lost lines and tells only the first failure of each stretch, plus a notice once
 * writing works again. Finish closes or commits the target, tells the first failure it kept, and
 * returns whether the output was good.
 */
#include "outputs/output_target.h"

#include <fcntl.h>
#include <unistd.h>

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
  // O_TRUNC starts the live file empty each run. An open failure is kept in openError_: Opened
  // then reports false, WriteLive skips every write, and Finish tells the reason.
  liveFile_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (liveFile_ < 0) openError_ = SystemReason(errno);
}

OutputTarget::~OutputTarget() {
  if (liveFile_ >= 0) ::close(liveFile_);
}

std::string OutputTarget::StandardOutputReason() const {
  return context_.standardOutputFailure ? context_.standardOutputFailure() : std::string();
}

void OutputTarget::TellFailure(const std::string& reason) const {
  const std::string because = reason.empty() ? "" : ": " + reason;
  if (path_ == "-") context_.err << context_.program << ": cannot write to standard output" << because << '\n';
  else context_.err << context_.program << ": cannot write " << path_ << because << '\n';
}

// Every lost write is counted, but a stretch of failures is told only once; a later whole write
// clears failing_, so a new stretch is told again. liveFailure_ keeps the very first reason for
// Finish.
void OutputTarget::TellLiveFailure(const std::string& reason) {
  ++lostWrites_;
  if (failing_) return;
  failing_ = true;
  if (liveFailure_.empty()) liveFailure_ = reason.empty() ? "failed" : reason;
  TellFailure(reason);
  context_.err.flush();
}

void OutputTarget::WriteLive(std::string_view text) {
  if (liveFile_ < 0 && path_ != "-") return;  // told at the start
  if (path_ == "-") {
    if (stream_->good()) stream_->write(text.data(), static_cast<std::streamsize>(text.size())).flush();
    if (!stream_->good()) TellLiveFailure(StandardOutputReason());
    return;
  }
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(liveFile_, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    // A zero return is taken as ENOSPC. For example, with liveBytes_ at 120, a 40-byte line that
    // writes 25 bytes and then fails is cut back to 120, and the offset is moved there.
    if (wrote <= 0) {
      const std::string reason = SystemReason(wrote < 0 ? errno : ENOSPC);
      // A line cut off would join the next one: the file keeps whole lines.
      if (done > 0 && ::ftruncate(liveFile_, static_cast<off_t>(liveBytes_)) == 0)
        ::lseek(liveFile_, static_cast<off_t>(liveBytes_), SEEK_SET);
      TellLiveFailure(reason);
      return;
    }
    done += static_cast<std::size_t>(wrote);
  }
  liveBytes_ += text.size();
  if (failing_) {
    failing_ = false;
    context_.err << context_.program << ": writing " << path_ << " again after " << lostWrites_
                 << " lost lines\n" << std::flush;
  }
}

bool OutputTarget::Finish() {
  if (file_) {
    const WriteResult result = file_->Commit();
    if (!result.ok) TellFailure(result.error);
    return result.ok;
  }
  if (context_.live) {
    // A close failure counts only when no write failed before, and an open error always wins.
    // Three lost lines give "reason (3 lines not written)".
    if (liveFile_ >= 0 && ::close(liveFile_) != 0 && liveFailure_.empty()) liveFailure_ = SystemReason(errno);
    liveFile_ = -1;
    if (!openError_.empty()) liveFailure_ = openError_;
    if (liveFailure_.empty()) return true;
    TellFailure(lostWrites_ == 0 ? liveFailure_
                                 : liveFailure_ + " (" + std::to_string(lostWrites_) + " lines not written)");
    return false;
  }
  // Standard output in a batch or live run: a flush here surfaces any failure still buffered.
  stream_->flush();
  if (stream_->good()) return true;
  TellFailure(StandardOutputReason());
  return false;
}

}  // namespace corvane
