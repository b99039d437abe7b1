/*
 * Writes a window output through WriteFileAtomically and reports a failure both in the status
 * line, as an error, and in a message box with the system's reason.
 */
#include "exports/output_writing.h"

#include "common/local_path.h"
#include "common/message_boxes.h"
#include "output_file.h"
#include "window/navigator.h"

namespace corvane::ui {

void ReportWriteFailure(const WriteReports& to, const QString& path, const QString& reason, const QString& note) {
  const QString failure = QStringLiteral("%1 could not be written: %2").arg(path, reason);
  to.navigator.SetStatus(failure, StatusKind::Error);
  // The note, when given, goes on its own line below the failure.
  to.messages.ShowMessage(&to.window, QStringLiteral("Error"), note.isEmpty() ? failure : failure + "\n" + note);
}

bool WriteOutput(const WriteReports& to, const QString& path, const std::function<void(std::ostream&)>& write,
                 const QString& note) {
  const WriteResult result = WriteFileAtomically(LocalPath(path), write);
  if (!result.ok) ReportWriteFailure(to, path, QString::fromLocal8Bit(result.error), note);
  return result.ok;
}

}  // namespace corvane::ui
