// "File" / "Merge Duplicate Frames": the choice holds for the next Open and
// is remembered in conf.ini as MERGE_DUPLICATES.
#include <QAction>
#include <QFile>

#include "main_window.h"
#include "navigator.h"
#include "settings_update.h"

namespace corvane::ui {

bool MainWindow::MergesDuplicates() const { return mergeAction_->isChecked(); }

void MainWindow::RememberMergeChoice(bool merge) {
  const WriteResult written =
      SetSettingsKey(QFile::encodeName(settingsPath_).toStdString(), "MERGE_DUPLICATES", merge ? "YES" : "NO");
  if (!written.ok)
    navigator_->SetStatus(QStringLiteral("Merge Duplicate Frames is not remembered: cannot write %1: %2")
                              .arg(settingsPath_, QString::fromStdString(written.error)));
}

}  // namespace corvane::ui
