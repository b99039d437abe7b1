// Writing an output file of the window, and telling of a file that could
// not be written: in the status line and in a message box.
#pragma once

#include <QString>
#include <functional>
#include <ostream>

class QWidget;

namespace corvane::ui {

class MessageBoxes;
class Navigator;

struct WriteReports {
  QWidget& window;
  Navigator& navigator;
  MessageBoxes& messages;
};

// Reports a failure with the system's reason (and `note`).
void ReportWriteFailure(const WriteReports& to, const QString& path, const QString& reason, const QString& note = {});

// Writes through a temporary file, so the file at `path` is either the new
// one, complete, or whatever was there before; a failure is reported and
// gives false.
bool WriteOutput(const WriteReports& to, const QString& path, const std::function<void(std::ostream&)>& write,
                 const QString& note = {});

}  // namespace corvane::ui
