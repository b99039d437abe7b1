/*
 * Holds what one Open leaves behind and feeds its hex log: Begin swaps in a fresh record store and
 * points the hex log at it, Choose puts the selection in decode order, StartDecode resets the
 * per-decode counts, and LogDecodedFrames appends dump lines as records arrive.
 */
#include "open/open_session.h"

#include <algorithm>

#include "common/local_path.h"
#include "decode_order.h"

namespace corvane::ui {

void OpenSession::Begin() {
  records_ = std::make_shared<Records>();
  hexLog_.SetStore(records_);
  loggedRecords_ = 0;
}

void OpenSession::Choose(const QStringList& paths) {
  std::vector<std::string> local;
  local.reserve(static_cast<std::size_t>(paths.size()));
  for (const QString& path : paths) local.push_back(LocalPath(path));
  selection_.clear();
  for (const std::string& path : DecodeOrder(std::move(local))) selection_ << FromLocalPath(path);
}

void OpenSession::StartDecode() {
  failures_.clear();
  rejected_ = std::make_shared<RejectedFrameList>();
  tally_ = {};
  timeStampSerial_ = 0;  // the new decode counts its time stamps from 0
}

bool OpenSession::TimeStampChanged(std::uint64_t serial) {
  if (serial == timeStampSerial_) return false;
  timeStampSerial_ = serial;
  return true;
}

void OpenSession::LogDecodedFrames(std::int64_t upTo) {
  upTo = std::min(upTo, records_->RecordCount());
  // Starts after the last logged record but skips any older than the hex log keeps; if kMaxLines
  // were 100, then 0 logged and upTo 1000 would append records 901 to 1000.
  const std::int64_t first = std::max(loggedRecords_ + 1, upTo - static_cast<std::int64_t>(HexLog::kMaxLines) + 1);
  for (std::int64_t n = first; n <= upTo; ++n) hexLog_.AppendRecord(n);
  loggedRecords_ = std::max(loggedRecords_, upTo);
}

}  // namespace corvane::ui
