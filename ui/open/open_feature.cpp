/*
 * Open and OpenFiles both end in DecodeSelection, which builds a DecodeRun on the session's store
 * and selection, connects its signals to the handlers here and starts it. Owning the run in run_
 * is what marks the window as decoding, through SetRun. For each file the handlers hear
 * FileStarted, progress, FileCounted, FileEnded, then any note or verdict. Finished clears the run
 * and leaves the failures or the total in the status line.
 */
#include "open/open_feature.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <filesystem>

#include "chart/chart_panel.h"
#include "common/local_path.h"
#include "common/message_boxes.h"
#include "common/window_activity.h"
#include "open/decode_run.h"
#include "open/log_file_dialog.h"
#include "open/open_session.h"
#include "settings_update.h"
#include "window/navigator.h"
#include "window/record_display.h"

namespace corvane::ui {

namespace {

constexpr const char* kTooManyFiles = "Es wurden zu viele Dateien ausgewählt!";

}  // namespace

OpenFeature::OpenFeature(Needs needs, QObject* parent)
    : QObject(parent), needs_(std::move(needs)), mergeDuplicates_(needs_.mergeDuplicates) {}

OpenFeature::~OpenFeature() = default;

// Keeps only URLs naming local regular files; folders, remote URLs and paths whose check fails are
// dropped without a word, and names are not checked against log extensions.
QStringList OpenFeature::DroppedLogs(const QMimeData* mime) {
  QStringList paths;
  if (!mime || !mime->hasUrls()) return paths;
  for (const QUrl& url : mime->urls()) {
    if (!url.isLocalFile()) continue;
    const QString path = LocalPathOfUrl(url);
    std::error_code error;
    if (std::filesystem::is_regular_file(LocalPath(path), error)) paths << path;
  }
  return paths;
}

void OpenFeature::Open() {
  if (needs_.activity.Busy()) return;
  // The display is cleared before the dialog, so even a cancel redraws from nothing while the
  // previous selection decodes again.
  needs_.display.StartAfresh();
  const LogFileChoice choice = needs_.dialog.ChooseLogFiles(&needs_.window);
  switch (choice.outcome) {
    case LogFileChoice::Outcome::TooManyFiles:
      // Returns before any decode: the session keeps its previous selection and the display stays
      // cleared.
      needs_.messages.ShowMessage(&needs_.window, needs_.window.windowTitle(), QString::fromUtf8(kTooManyFiles));
      return;
    case LogFileChoice::Outcome::Chosen:
      needs_.session.Choose(choice.paths);
      break;
    case LogFileChoice::Outcome::Cancelled:
      break;  // the previous selection is decoded again
  }
  DecodeSelection();
}

void OpenFeature::OpenFiles(const QStringList& paths) {
  // An empty list changes nothing, not even the display.
  if (needs_.activity.Busy() || paths.isEmpty()) return;
  needs_.display.StartAfresh();
  needs_.session.Choose(paths);
  DecodeSelection();
}

void OpenFeature::SetMergeDuplicates(bool merge) {
  // The choice in memory changes even when writing conf.ini fails, so it still holds for this
  // window's next Open.
  mergeDuplicates_ = merge;
  const WriteResult written = SetSettingsKey(LocalPath(needs_.settingsPath), "MERGE_DUPLICATES", merge ? "YES" : "NO");
  if (!written.ok)
    needs_.navigator.SetStatus(QStringLiteral("Merge Duplicate Frames is not remembered: cannot write %1: %2")
                                   .arg(needs_.settingsPath, QString::fromStdString(written.error)),
                               StatusKind::Error);
}

void OpenFeature::SetChartBars(bool bars) {
  // Only a running decode is told; a new one reads the chart panel's state when it is built.
  if (run_) run_->SetChartBars(bars);
}

// Destroying the run stops its thread and waits for it, then the window is no longer busy.
void OpenFeature::Stop() { SetRun(nullptr); }

void OpenFeature::SetRun(std::unique_ptr<DecodeRun> run) {
  // Any previous run is destroyed here, stopping and joining its thread, before the busy state is
  // updated.
  run_ = std::move(run);
  needs_.activity.SetDecoding(run_ != nullptr);
}

void OpenFeature::DecodeSelection() {
  OpenSession& session = needs_.session;
  // With nothing ever chosen, as after a first Open that was cancelled, no run starts.
  if (session.Selection().isEmpty()) return;
  session.StartDecode();
  auto run = std::make_unique<DecodeRun>(session.Store(), session.Selection(), kDefaultChartChannel,
                                         needs_.chart.BarsChecked());
  connect(run.get(), &DecodeRun::FileStarted, this, &OpenFeature::OnFileStarted);
  // FileCounted comes just before FileEnded, so the tally's FileText read there is already this
  // file's line.
  connect(run.get(), &DecodeRun::FileCounted, this, [this](const QString& path, quint64 records, quint64 rejected) {
    needs_.session.Tally().Add(path, records, rejected);
  });
  connect(run.get(), &DecodeRun::ProgressAvailable, this, &OpenFeature::OnProgress);
  connect(run.get(), &DecodeRun::FileEnded, this, &OpenFeature::OnFileEnded);
  connect(run.get(), &DecodeRun::Finished, this, &OpenFeature::OnDecodeFinished);
  connect(run.get(), &DecodeRun::FileJudged, this, &OpenFeature::OnFileJudged);
  connect(run.get(), &DecodeRun::FileNoted, this,
          [this](const QString& path, const QString& note) { needs_.navigator.SetStatus(path + ": " + note, StatusKind::Warning); });
  run->SetMergeDuplicates(mergeDuplicates_);
  run->SetRejectedFrames(session.Rejected());
  // Without an outputs function the Open feeds no network output.
  if (needs_.outputs) run->SetRecordOutputs(needs_.outputs(RunKind::Open));
  // The reference is taken before ownership moves, since `run` is empty afterwards; handing it to
  // run_ first marks the window busy before the thread can emit anything.
  DecodeRun& started = *run;
  SetRun(std::move(run));
  started.Start();
}

void OpenFeature::OnFileStarted(const QString& path) {
  // Kept so that a file that fails can give the current file back to the one read before it.
  previousFile_ = needs_.session.CurrentFile();
  needs_.session.SetCurrentFile(path);
  needs_.navigator.SetStatus(path, StatusKind::Progress);
}

void OpenFeature::OnProgress() {
  if (!run_) return;
  const DecodeProgress progress = run_->TakeProgress();
  // A percent of -1 shows only the path; otherwise, e.g. "/data/day1.kss   (42 %)".
  needs_.navigator.SetStatus(progress.percent < 0 ? progress.file
                                                  : QStringLiteral("%1   (%2 %)").arg(progress.file).arg(progress.percent),
                             StatusKind::Progress);
  needs_.session.SetAddressPair(progress.addressPair);
  // The serial, not the text, decides whether the time stamp is set again.
  if (needs_.session.TimeStampChanged(progress.timeStampSerial)) needs_.navigator.SetTimeStamp(progress.timeStamp);
  needs_.session.LogDecodedFrames(progress.recordCount);
}

// After every file, with the records up to that file's end. The decode's
// thread has made the chart beforehand.
void OpenFeature::OnFileEnded(const QString& path, qint64 recordCount, const QString& error,
                              const std::shared_ptr<const ChartSeries>& chart) {
  if (!run_) return;  // the window was closed meanwhile
  if (!error.isEmpty()) {
    const QString failure = QStringLiteral("%1: %2").arg(path, error);
    needs_.session.AddFailure(failure);
    needs_.session.SetCurrentFile(previousFile_);  // the exports are named after a log that was read
    needs_.navigator.SetStatus(failure, StatusKind::Error);
  } else {
    needs_.navigator.SetStatus(needs_.session.Tally().FileText());
  }
  needs_.session.LogDecodedFrames(recordCount);
  // The chart is null when the decode's thread had no memory for it; the display is then given
  // null.
  needs_.display.ShowRecordsUpTo(recordCount, chart.get());
}

// The same words as corvane-cli's: a file with nothing to decode counts as
// one that could not be read.
void OpenFeature::OnFileJudged(const QString& path, const QString& verdict, bool nothingDecodable) {
  const QString text = path + ": " + verdict;
  // Only a file with nothing to decode counts as a failure; one with far more rejected frames than
  // records is just a warning.
  if (nothingDecodable) needs_.session.AddFailure(text);
  needs_.navigator.SetStatus(text, nothingDecodable ? StatusKind::Error : StatusKind::Warning);
}

void OpenFeature::OnDecodeFinished() {
  // Cleared first, so the window is no longer busy when the status is set and DecodeFinished
  // reaches its handlers.
  SetRun(nullptr);
  OpenSession& session = needs_.session;
  // Failures outrank the total; after a single file the status stays as that file's handlers left
  // it.
  if (!session.Failures().isEmpty())
    needs_.navigator.SetStatus(session.Failures().join("; "), StatusKind::Error, false);  // each was logged
  else if (session.Tally().Files() > 1)
    needs_.navigator.SetStatus(session.Tally().TotalText());
  emit DecodeFinished();
}

}  // namespace corvane::ui
