// A stream for the export outputs' messages (OutputContext::err) that hands
// every complete line to the window's thread. The outputs write from the
// decode's thread and from their outboxes' sender threads, a line at a time.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

namespace corvane::ui {

class MessageLines : public std::ostream {
 public:
  // `take` runs on `receiver`'s thread with each line, without its "\n".
  MessageLines(QObject& receiver, std::function<void(const QString& line)> take);
  ~MessageLines() override;

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(MessageLines& lines) : lines_(lines) {}

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;

   private:
    void Put(char c);
    MessageLines& lines_;
    std::mutex mutex_;
    std::string line_;
  };

  void Post(const std::string& line);

  QObject& receiver_;
  std::function<void(const QString&)> take_;
  Buffer buffer_;
};

}  // namespace corvane::ui
