// The report is a few kilobytes and is written at once; the CSV of a large
// store takes seconds.
#include "exports/exports_feature.h"

#include "common/local_path.h"
#include "common/window_activity.h"
#include "exports/csv_export_run.h"
#include "open/open_session.h"
#include "output_names.h"
#include "tlm_report.h"
#include "window/channel_grid.h"
#include "window/navigator.h"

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

ExportsFeature::ExportsFeature(Needs needs, QObject* parent) : QObject(parent), needs_(std::move(needs)) {}

ExportsFeature::~ExportsFeature() = default;

void ExportsFeature::SetRun(std::unique_ptr<CsvExportRun> run) {
  exportRun_ = std::move(run);
  needs_.activity.SetExporting(exportRun_ != nullptr);
}

// The export reads the store and the record count of this moment on a
// thread of its own; Open, the exports and the snapshot wait for its end.
void ExportsFeature::WriteCsvFile() {
  if (needs_.activity.Busy()) return;
  Navigator& navigator = needs_.reports.navigator;
  if (needs_.session.CurrentFile().isEmpty()) {
    navigator.SetStatus(kNoInputFile, StatusKind::Warning);
    return;
  }
  const QString path = FromLocalPath(ExportPathFor(LocalPath(needs_.session.CurrentFile()), ".csv"));
  const auto& store = needs_.session.Store();
  auto run = std::make_unique<CsvExportRun>(store, store->RecordCount(), path,
                                            CsvDecimalSeparator(needs_.decimalPoint), needs_.csvExportStep);
  connect(run.get(), &CsvExportRun::ProgressAvailable, this, &ExportsFeature::OnCsvExportProgress);
  connect(run.get(), &CsvExportRun::Finished, this, &ExportsFeature::OnCsvExportFinished);
  navigator.SetStatus(ProgressText(path, 0), StatusKind::Progress);
  CsvExportRun& started = *run;
  SetRun(std::move(run));
  started.Start();
}

void ExportsFeature::OnCsvExportProgress() {
  if (!exportRun_) return;
  needs_.reports.navigator.SetStatus(ProgressText(exportRun_->Path(), exportRun_->TakePercent()),
                                     StatusKind::Progress);
}

// Success is told only now: the file has taken its name.
void ExportsFeature::OnCsvExportFinished(bool written, const QString& reason) {
  if (!exportRun_) return;  // the window was closed meanwhile
  const QString path = exportRun_->Path();
  SetRun(nullptr);
  if (written)
    needs_.reports.navigator.SetStatus(path + " has been written");
  else
    ReportWriteFailure(needs_.reports, path, reason);
  emit CsvExportEnded();
}

void ExportsFeature::Abandon() {
  if (exportRun_) SetRun(nullptr);
}

// The report is made from the grid's texts as they are now: after an Open
// that was refused its value boxes are empty, and so are the values here.
void ExportsFeature::WriteTlmFile() {
  if (needs_.activity.Busy()) return;
  if (needs_.session.CurrentFile().isEmpty()) {
    needs_.reports.navigator.SetStatus(kNoInputFile, StatusKind::Warning);
    return;
  }
  const QString path = FromLocalPath(ExportPathFor(LocalPath(needs_.session.CurrentFile()), ".tlm"));
  const std::string report = TlmReport(needs_.grid.Texts());
  if (WriteOutput(needs_.reports, path, [&](std::ostream& out) { out << report; }))
    needs_.reports.navigator.SetStatus(path + " has been written");
}

}  // namespace corvane::ui
