#include "network/message_lines.h"

#include <QMetaObject>

namespace corvane::ui {

MessageLines::MessageLines(QObject& receiver, std::function<void(const QString& line)> take)
    : std::ostream(nullptr), receiver_(receiver), take_(std::move(take)), buffer_(*this) {
  rdbuf(&buffer_);
}

MessageLines::~MessageLines() { rdbuf(nullptr); }

MessageLines::Buffer::int_type MessageLines::Buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const std::lock_guard lock(mutex_);
  Put(traits_type::to_char_type(c));
  return c;
}

std::streamsize MessageLines::Buffer::xsputn(const char* text, std::streamsize count) {
  const std::lock_guard lock(mutex_);
  for (std::streamsize i = 0; i < count; ++i) Put(text[i]);
  return count;
}

// Called with the mutex held.
void MessageLines::Buffer::Put(char c) {
  if (c != '\n') {
    line_ += c;
    return;
  }
  lines_.Post(line_);
  line_.clear();
}

// Queued even on the window's own thread: an output may tell while the
// window waits for it.
void MessageLines::Post(const std::string& line) {
  QMetaObject::invokeMethod(
      &receiver_, [take = take_, text = QString::fromStdString(line)] { take(text); }, Qt::QueuedConnection);
}

}  // namespace corvane::ui
