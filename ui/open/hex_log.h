// The hidden hex log: a dump line for every accepted frame and every shown
// record. Nothing reads it back, so only the newest lines are kept.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace corvane::ui {

class HexLog {
 public:
  static constexpr std::size_t kMaxLines = 1000;

  void Append(std::string line) {
    if (lines_.size() == kMaxLines) lines_.pop_front();
    lines_.push_back(std::move(line));
  }
  const std::deque<std::string>& Lines() const { return lines_; }

 private:
  std::deque<std::string> lines_;
};

}  // namespace corvane::ui
