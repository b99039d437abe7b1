/*
 * Turns the toolkit dialog's answer into a LogFileChoice and measures whether a selection fits the
 * dialog's result text; the Qt class only forwards to QFileDialog.
 */
#include "open/log_file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace corvane::ui {

qsizetype DialogResultLength(const QStringList& paths) {
  if (paths.isEmpty()) return 0;
  if (paths.size() == 1) return paths.front().size();
  // For "/data/a.kss" and "/data/b.kss": the folder "/data" gives 5, and each name adds 1 + 5, so
  // 17. The first file's folder stands for all.
  qsizetype length = QFileInfo(paths.front()).path().size();
  for (const QString& path : paths) length += 1 + QFileInfo(path).fileName().size();
  return length;
}

LogFileChoice ChoiceFromPaths(const QStringList& paths) {
  // The empty check comes first so a cancel is never taken for too many files; an oversized
  // selection is refused whole, not shortened.
  if (paths.isEmpty()) return {LogFileChoice::Outcome::Cancelled, {}};
  if (DialogResultLength(paths) > kDialogResultLimit) return {LogFileChoice::Outcome::TooManyFiles, {}};
  return {LogFileChoice::Outcome::Chosen, paths};
}

// "*" rather than "*.*": here a file name need not have an extension.
QString LogFileFilter() {
  return QStringLiteral(
      "Readable Logs (*.kss *.txt *.json);;KISS Logs (*.kss);;SatNOGS Frame Exports, JSON (*.json);;"
      "SatNOGS Frame Exports, Text (*.txt);;All Files (*)");
}

LogFileChoice QtLogFileDialog::ChooseLogFiles(QWidget* parent) {
  return ChoiceFromPaths(QFileDialog::getOpenFileNames(parent, QString(), QString(), LogFileFilter()));
}

QString QtLogFileDialog::ChooseSavePath(QWidget* parent, const QString& caption, const QString& suggested,
                                       const QString& filter) {
  return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

}  // namespace corvane::ui
