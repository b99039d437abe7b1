// "Write CSV File" and "Write TLM File": the records and the shown record
// beside the log decoded last, and how a file that cannot be written is
// reported. The CSV of a large store takes seconds and is written on a
// thread of its own; the report is a few kilobytes and is written at once.
#include "channel_grid.h"
#include "csv_export_run.h"
#include "local_path.h"
#include "main_window.h"
#include "message_boxes.h"
#include "navigator.h"
#include "output_file.h"
#include "output_names.h"
#include "tlm_report.h"

namespace corvane::ui {

namespace {

constexpr const char* kNoInputFile = "no input file";

// The CSV's values take the user's decimal separator where it is one plain
// character; the point otherwise.
char CsvDecimalSeparator(const QString& decimalPoint) {
  if (decimalPoint.size() == 1 && decimalPoint[0].unicode() < 0x80) return decimalPoint[0].toLatin1();
  return '.';
}

QString ProgressText(const QString& path, int percent) { return QStringLiteral("%1 (%2 %)").arg(path).arg(percent); }

}  // namespace

// The export reads the store and the record count of this moment on a
// thread of its own; Open, the exports and the snapshot wait for its end.
void MainWindow::WriteCsvFile() {
  if (Busy()) return;
  if (session_.CurrentFile().isEmpty()) {
    navigator_->SetStatus(kNoInputFile);
    return;
  }
  const QString path = FromLocalPath(ExportPathFor(LocalPath(session_.CurrentFile()), ".csv"));
  exportRun_ = std::make_unique<CsvExportRun>(session_.Store(), RecordCount(), path,
                                              CsvDecimalSeparator(decimalPoint_), csvExportStep_);
  connect(exportRun_.get(), &CsvExportRun::ProgressAvailable, this, &MainWindow::OnCsvExportProgress);
  connect(exportRun_.get(), &CsvExportRun::Finished, this, &MainWindow::OnCsvExportFinished);
  navigator_->SetStatus(ProgressText(path, 0));
  UpdateCommandStates();
  exportRun_->Start();
}

void MainWindow::OnCsvExportProgress() {
  if (!exportRun_) return;
  navigator_->SetStatus(ProgressText(exportRun_->Path(), exportRun_->TakePercent()));
}

// Success is told only now: the file has taken its name.
void MainWindow::OnCsvExportFinished(bool written, const QString& reason) {
  if (!exportRun_) return;  // the window was closed meanwhile
  const QString path = exportRun_->Path();
  exportRun_.reset();
  UpdateCommandStates();
  if (written)
    navigator_->SetStatus(path + " has been written");
  else
    ReportWriteFailure(path, reason);
  emit CsvExportEnded();
}

// The report is made from the grid's texts as they are now: after an Open
// that was refused its value boxes are empty, and so are the values here.
void MainWindow::WriteTlmFile() {
  if (Busy()) return;
  if (session_.CurrentFile().isEmpty()) {
    navigator_->SetStatus(kNoInputFile);
    return;
  }
  const QString path = FromLocalPath(ExportPathFor(LocalPath(session_.CurrentFile()), ".tlm"));
  const std::string report = TlmReport(grid_->Texts());
  if (WriteOutput(path, [&](std::ostream& out) { out << report; })) navigator_->SetStatus(path + " has been written");
}

// Writes through a temporary file, so the file at `path` is either the new
// one, complete, or whatever was there before.
bool MainWindow::WriteOutput(const QString& path, const std::function<void(std::ostream&)>& write,
                             const QString& note) {
  const WriteResult result = WriteFileAtomically(LocalPath(path), write);
  if (!result.ok) ReportWriteFailure(path, QString::fromLocal8Bit(result.error), note);
  return result.ok;
}

void MainWindow::ReportWriteFailure(const QString& path, const QString& reason, const QString& note) {
  const QString failure = QStringLiteral("%1 could not be written: %2").arg(path, reason);
  navigator_->SetStatus(failure);
  messages_->ShowMessage(this, QStringLiteral("Error"), note.isEmpty() ? failure : failure + "\n" + note);
}

}  // namespace corvane::ui
