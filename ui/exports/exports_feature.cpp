// The report is a few kilobytes and is written at once; the CSV and the
// table of a large store take seconds.
#include "exports/exports_feature.h"

#include <QDir>
#include <QFileInfo>

#include "common/local_path.h"
#include "common/message_boxes.h"
#include "common/window_activity.h"
#include "csv_export.h"
#include "open/log_file_dialog.h"
#include "open/open_session.h"
#include "output_file.h"
#include "output_names.h"
#include "table_export.h"
#include "tlm_report.h"
#include "window/channel_grid.h"
#include "window/navigator.h"

namespace corvane::ui {

namespace {

constexpr const char* kNoInputFile = "no input file";
constexpr const char* kNoRecord = "no record to export";
constexpr const char* kCsvFilter = "CSV files (*.csv);;All Files (*)";
constexpr const char* kTlmFilter = "TLM reports (*.tlm);;All Files (*)";

// The CSV's values take the user's decimal separator where it is one plain
// character; the point otherwise.
char CsvDecimalSeparator(const QString& decimalPoint) {
  // Only a single character below 0x80 is taken, so a comma gives ','; a separator of several
  // characters or outside ASCII falls back to '.'.
  if (decimalPoint.size() == 1 && decimalPoint[0].unicode() < 0x80) return decimalPoint[0].toLatin1();
  return '.';
}

// Example: "/data/run7.csv" at 42 shows "/data/run7.csv (42 %)".
QString ProgressText(const QString& path, int percent) { return QStringLiteral("%1 (%2 %)").arg(path).arg(percent); }

}  // namespace

ExportsFeature::ExportsFeature(Needs needs, QObject* parent) : QObject(parent), needs_(std::move(needs)) {}

ExportsFeature::~ExportsFeature() = default;

// Every change of the held run goes through here, so the activity's exporting flag always matches
// whether a run is held; dropping a run destroys it, which stops its thread and waits for it.
void ExportsFeature::SetRun(std::unique_ptr<CsvExportRun> run) {
  exportRun_ = std::move(run);
  needs_.activity.SetExporting(exportRun_ != nullptr);
}

// A running decode or export refuses silently, since its commands are already greyed out; only a
// missing input file or an empty store is told in the status line, the file being checked first.
bool ExportsFeature::CanExport() {
  if (needs_.activity.Busy()) return false;
  if (needs_.session.CurrentFile().isEmpty()) {
    needs_.reports.navigator.SetStatus(kNoInputFile, StatusKind::Warning);
    return false;
  }
  if (needs_.session.Store()->RecordCount() == 0) {
    needs_.reports.navigator.SetStatus(kNoRecord, StatusKind::Warning);
    return false;
  }
  return true;
}

// Goes through the local encoding both ways, so ExportPathFor works on the same path form that the
// write uses.
QString ExportsFeature::BesideLog(const char* extension) const {
  return FromLocalPath(ExportPathFor(LocalPath(needs_.session.CurrentFile()), extension));
}

QString ExportsFeature::AskForPath(const QString& caption, const QString& ending, const QString& filter) {
  // The last four characters, the length of ".csv", are chopped: "/logs/run7.csv" becomes
  // "/logs/run7", and the ending "_table.csv" gives "/logs/run7_table.csv".
  QString besidePath = BesideLog(".csv");  // the log's name without its extension, then `ending`
  besidePath.chop(4);
  const QFileInfo beside(besidePath + ending);
  const QFileInfo folder(beside.path());
  // A folder that is missing or refuses writing gives the same file name in the home folder
  // instead.
  const QString suggested = folder.isDir() && folder.isWritable() ? beside.filePath()
                                                                   : QDir::home().filePath(beside.fileName());
  return needs_.dialog.ChooseSavePath(&needs_.reports.window, caption, suggested, filter);
}

bool ExportsFeature::OfferElsewhere(const QString& path, const QString& reason, const QString& command) {
  const QString failure = QStringLiteral("%1 could not be written: %2").arg(path, reason);
  needs_.reports.navigator.SetStatus(failure, StatusKind::Error);
  const bool elsewhere = needs_.reports.messages.Ask(&needs_.reports.window, QStringLiteral("Error"),
                                                     failure + "\n\n" + command + " somewhere else?");
  needs_.reports.navigator.NoteUserAction();  // the answer has seen the failure
  return elsewhere;
}

// The export reads the store and the record count of this moment on a
// thread of its own; Open, the exports and the snapshot wait for its end.
void ExportsFeature::StartExport(const QString& path, CsvExportRun::Writer write, bool besideLog) {
  const auto& store = needs_.session.Store();
  // The run shares the store and takes the record count now, so records added while it writes are
  // not exported.
  auto run = std::make_unique<CsvExportRun>(store, store->RecordCount(), path, std::move(write), needs_.csvExportStep);
  connect(run.get(), &CsvExportRun::ProgressAvailable, this, &ExportsFeature::OnCsvExportProgress);
  connect(run.get(), &CsvExportRun::Finished, this, &ExportsFeature::OnCsvExportFinished);
  needs_.reports.navigator.SetStatus(ProgressText(path, 0), StatusKind::Progress);
  // The reference outlives the move, so SetRun marks the window as exporting before the thread
  // starts and can send any signal.
  CsvExportRun& started = *run;
  // Set before the start, because the finish handler reads it to choose between a plain report and
  // the offer to write elsewhere.
  runBesideLog_ = besideLog;
  SetRun(std::move(run));
  started.Start();
}

namespace {

// The separator is captured when the command is given, not read again on the export's thread.
CsvExportRun::Writer CsvWriter(char separator) {
  return [separator](std::ostream& out, const Records& records, std::int64_t count, const CsvProgress& progress) {
    return WriteCsv(out, records, separator, count, progress);
  };
}

}  // namespace

void ExportsFeature::WriteCsvFile() {
  if (!CanExport()) return;
  // No dialog here; a refused write beside the log leads to OfferElsewhere and then to "Write CSV
  // As".
  StartExport(BesideLog(".csv"), CsvWriter(CsvDecimalSeparator(needs_.decimalPoint)), true);
}

void ExportsFeature::WriteCsvAs() {
  if (!CanExport()) return;
  const QString path = AskForPath(QStringLiteral("Write CSV As"), QStringLiteral(".csv"), kCsvFilter);
  if (!path.isEmpty()) StartExport(path, CsvWriter(CsvDecimalSeparator(needs_.decimalPoint)), false);
}

void ExportsFeature::ExportTable() {
  if (!CanExport()) return;
  const QString path = AskForPath(QStringLiteral("Export Table"), QStringLiteral("_table.csv"), kCsvFilter);
  if (path.isEmpty()) return;
  // The table takes no decimal separator, unlike the CSV writers.
  StartExport(path, [](std::ostream& out, const Records& records, std::int64_t count, const CsvProgress& progress) {
    return WriteTable(out, records, count, progress);
  }, false);
}

void ExportsFeature::OnCsvExportProgress() {
  // A queued notification can arrive after Abandon or a finish has dropped the run.
  if (!exportRun_) return;
  needs_.reports.navigator.SetStatus(ProgressText(exportRun_->Path(), exportRun_->TakePercent()),
                                     StatusKind::Progress);
}

// Success is told only now: the file has taken its name.
void ExportsFeature::OnCsvExportFinished(bool written, const QString& reason) {
  if (!exportRun_) return;  // the window was closed meanwhile
  // Copied before SetRun destroys the run that owns the path.
  const QString path = exportRun_->Path();
  // Cleared first so the commands are enabled again and WriteCsvAs, which needs CanExport to pass,
  // can start a new export.
  SetRun(nullptr);
  if (written) {
    needs_.reports.navigator.SetStatus(path + " has been written");
    emit CsvExportEnded();
    return;
  }
  // Kept locally, since a new export started from here sets runBesideLog_ anew.
  const bool offer = runBesideLog_;
  // A path the user chose gets a plain report; a failure beside the log is told by OfferElsewhere
  // after CsvExportEnded instead.
  if (!offer) ReportWriteFailure(needs_.reports, path, reason);
  emit CsvExportEnded();
  if (offer && OfferElsewhere(path, reason, QStringLiteral("Write the CSV file"))) WriteCsvAs();
}

void ExportsFeature::Abandon() {
  // Destroying the run stops and joins its thread; a stopped run emits no Finished, so no status
  // or message follows.
  if (exportRun_) SetRun(nullptr);
}

// The report is made from the grid's texts as they are now.
void ExportsFeature::WriteTlm(const QString& path, bool besideLog) {
  const std::string report = TlmReport(needs_.grid.Texts());
  // The report is built whole before the write, so the temporary file only receives a finished
  // string.
  const WriteResult result = WriteFileAtomically(LocalPath(path), [&](std::ostream& out) { out << report; });
  if (result.ok) {
    needs_.reports.navigator.SetStatus(path + " has been written");
    return;
  }
  const QString reason = QString::fromLocal8Bit(result.error);
  // As with the CSV: a path the user chose gets a plain report, while a failure beside the log
  // offers "Write TLM As", which checks CanExport again.
  if (!besideLog) ReportWriteFailure(needs_.reports, path, reason);
  else if (OfferElsewhere(path, reason, QStringLiteral("Write the TLM file"))) WriteTlmAs();
}

void ExportsFeature::WriteTlmFile() {
  if (CanExport()) WriteTlm(BesideLog(".tlm"), true);
}

void ExportsFeature::WriteTlmAs() {
  if (!CanExport()) return;
  const QString path = AskForPath(QStringLiteral("Write TLM As"), QStringLiteral(".tlm"), kTlmFilter);
  if (!path.isEmpty()) WriteTlm(path, false);
}

}  // namespace corvane::ui
