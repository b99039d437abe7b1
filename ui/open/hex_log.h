// The hidden hex log: a dump line for every accepted frame and every shown
// record. Nothing reads it back, so only the newest lines are kept, and the
// lines of decoded records are written only when the log is read: an Open
// would otherwise dump a thousand records at every progress step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "records.h"

namespace corvane::ui {

class HexLog {
 public:
  static constexpr std::size_t kMaxLines = 1000;

  void Append(std::string line) { Push(std::move(line), 0); }
  // The dump line of record `position` of the store set last.
  void AppendRecord(std::int64_t position) { Push({}, position); }
  // The store whose records AppendRecord names from now on; the lines of
  // the previous one are written first, while it is still there.
  void SetStore(std::shared_ptr<const Records> store);
  const std::deque<std::string>& Lines() const;

 private:
  void Push(std::string line, std::int64_t position);
  void WriteRecordLines() const;

  std::shared_ptr<const Records> store_;
  mutable std::deque<std::string> lines_;
  // Beside each line: the record whose dump it still has to be, 0 when written.
  mutable std::deque<std::int64_t> unwritten_;
  mutable std::size_t unwrittenCount_ = 0;
};

}  // namespace corvane::ui
