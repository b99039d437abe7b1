/*
 * Keeps at most kMaxLines dump lines, where a record's line stays a placeholder holding its
 * position until read. Lines and SetStore fill every placeholder from the current store first, so
 * each is written from the store it named.
 */
#include "open/hex_log.h"

namespace corvane::ui {

void HexLog::Push(std::string line, std::int64_t position) {
  // When full, the oldest line goes; if it was still unwritten the count drops too, keeping the
  // early return in WriteRecordLines right.
  if (lines_.size() == kMaxLines) {
    if (unwritten_.front() != 0) --unwrittenCount_;
    lines_.pop_front();
    unwritten_.pop_front();
  }
  lines_.push_back(std::move(line));
  unwritten_.push_back(position);
  if (position != 0) ++unwrittenCount_;
}

void HexLog::SetStore(std::shared_ptr<const Records> store) {
  WriteRecordLines();
  store_ = std::move(store);
}

const std::deque<std::string>& HexLog::Lines() const {
  WriteRecordLines();
  return lines_;
}

void HexLog::WriteRecordLines() const {
  if (unwrittenCount_ == 0) return;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (unwritten_[i] == 0) continue;
    lines_[i] = store_->At(unwritten_[i]).HexDump();
    unwritten_[i] = 0;
  }
  unwrittenCount_ = 0;
}

}  // namespace corvane::ui
