// Shared pieces of the window tests: log files made for a test, stand-ins
// for the file dialog and the message boxes, and waiting for a decode or a
// CSV export.
#pragma once

#include <QSignalSpy>
#include <QTemporaryDir>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "logsynth.h"
#include "window/main_window.h"
#include "value_text.h"

namespace corvane::ui::test {

// Sets an environment variable for as long as it lives.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QString& value) : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
    qputenv(name, value.toLocal8Bit());
  }
  ~ScopedEnv() {
    if (had_) qputenv(name_, old_);
    else qunsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  QByteArray old_;
  bool had_;
};

// Log files in a folder of the test's own.
class LogFolder {
 public:
  QString Path(const QString& name) const { return dir_.filePath(name); }
  // A log with `records` frames of the spacecraft among the usual others.
  QString WriteLog(const QString& name, std::uint64_t records, std::uint64_t seed = 1) const {
    const QString path = Path(name);
    logsynth::WriteLogFile({records, 0, seed}, path.toStdString());
    return path;
  }

 private:
  QTemporaryDir dir_;
};

class FakeDialog : public LogFileDialog {
 public:
  std::deque<LogFileChoice> answers;  // a cancel once they run out
  int asked = 0;
  LogFileChoice ChooseLogFiles(QWidget* /*parent*/) override {
    ++asked;
    if (answers.empty()) return {LogFileChoice::Outcome::Cancelled, {}};
    LogFileChoice answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

class FakeMessages : public MessageBoxes {
 public:
  std::vector<std::pair<QString, QString>> shown;  // caption, text
  std::function<void()> whileShown;  // runs as a message is shown
  void ShowMessage(QWidget* /*parent*/, const QString& caption, const QString& text) override {
    shown.emplace_back(caption, text);
    if (whileShown) whileShown();
  }
  std::vector<QString> asked;  // the questions
  bool answer = false;
  bool Ask(QWidget* /*parent*/, const QString& /*caption*/, const QString& text) override {
    asked.push_back(text);
    return answer;
  }
};

inline LogFileChoice Chosen(const QStringList& paths) { return {LogFileChoice::Outcome::Chosen, paths}; }
inline LogFileChoice Cancelled() { return {LogFileChoice::Outcome::Cancelled, {}}; }

struct TestWindow {
  FakeDialog* dialog;
  FakeMessages* messages;
  std::unique_ptr<MainWindow> window;
  MainWindow* operator->() const { return window.get(); }
  MainWindow& operator*() const { return *window; }
};

// `programFolder` is where the window looks for conf.ini; the test
// program's own folder when empty. `csvExportStep` runs on a CSV export's
// thread at every progress step.
inline TestWindow MakeWindow(const QString& programFolder = {},
                             std::function<void(const std::atomic<bool>&)> csvExportStep = {}) {
  auto dialog = std::make_unique<FakeDialog>();
  auto messages = std::make_unique<FakeMessages>();
  TestWindow test{dialog.get(), messages.get(), nullptr};
  test.window = std::make_unique<MainWindow>(
      MainWindow::Seams{std::move(dialog), std::move(messages), programFolder, std::move(csvExportStep), {}, {}});
  return test;
}

// Runs `start` and, when it began a decode, waits until the window has
// shown its end. False when it did not end in time.
inline bool DecodeAndWait(MainWindow& window, const std::function<void()>& start, int timeoutMs = 30000) {
  QSignalSpy finished(&window, &MainWindow::DecodeFinished);
  start();
  return !window.Decoding() || finished.wait(timeoutMs);
}

// Runs `start` and, when it began a CSV export, waits until the window has
// told its end. False when it did not end in time.
inline bool ExportAndWait(MainWindow& window, const std::function<void()>& start, int timeoutMs = 30000) {
  QSignalSpy ended(&window, &MainWindow::CsvExportEnded);
  start();
  return !window.Exporting() || ended.wait(timeoutMs);
}

inline bool OpenAndWait(TestWindow& test, LogFileChoice answer) {
  test.dialog->answers.push_back(std::move(answer));
  return DecodeAndWait(*test, [&] { test->Open(); });
}

// The grid's text of a channel as the record at `position` gives it.
inline QString ExpectedValue(const MainWindow& window, std::int64_t position, int index) {
  return QString::fromStdString(GridValueText(window.Store().At(position), index, '.'));
}

}  // namespace corvane::ui::test
