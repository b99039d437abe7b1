// The choice of log files for the Open command, and of where an export is
// saved. The window asks through this interface so that tests can answer in
// the dialog's place.
#pragma once

#include <QStringList>

class QWidget;

namespace corvane::ui {

struct LogFileChoice {
  enum class Outcome { Chosen, Cancelled, TooManyFiles };
  Outcome outcome = Outcome::Cancelled;
  QStringList paths;  // when Chosen
};

// The dialog answers in one text of at most this many characters.
inline constexpr qsizetype kDialogResultLimit = 2048;

// The length of that text: one file's path alone; for several files their
// folder, then a NUL and the name of each file.
qsizetype DialogResultLength(const QStringList& paths);
// No path is a cancel; a selection whose text would not fit is refused.
LogFileChoice ChoiceFromPaths(const QStringList& paths);

// The dialog's filters: every form the Open reads first (the one chosen at
// the start), then each form alone, then any file.
QString LogFileFilter();

class LogFileDialog {
 public:
  virtual ~LogFileDialog() = default;
  virtual LogFileChoice ChooseLogFiles(QWidget* parent) = 0;
  // A file to save to, starting at `suggested`; empty when cancelled.
  virtual QString ChooseSavePath(QWidget* parent, const QString& caption, const QString& suggested,
                                 const QString& filter) = 0;
};

// The toolkit's open-file dialog: multiple selection, log files first.
class QtLogFileDialog : public LogFileDialog {
 public:
  LogFileChoice ChooseLogFiles(QWidget* parent) override;
  // The toolkit's save dialog, which asks before replacing a file.
  QString ChooseSavePath(QWidget* parent, const QString& caption, const QString& suggested,
                         const QString& filter) override;
};

}  // namespace corvane::ui
