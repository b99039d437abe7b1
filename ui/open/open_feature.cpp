// The Open command: choose log files, decode them one after the other on the
// decode's own thread, and bring the window up to date after every file.
#include <QFile>
#include <algorithm>

#include "channel_grid.h"
#include "chart_panel.h"
#include "decode_run.h"
#include "log_file_dialog.h"
#include "main_window.h"
#include "message_boxes.h"
#include "navigator.h"

namespace corvane::ui {

void MainWindow::Open() {
  if (Busy()) return;
  BeginOpen();
  const LogFileChoice choice = dialog_->ChooseLogFiles(this);
  switch (choice.outcome) {
    case LogFileChoice::Outcome::TooManyFiles:
      messages_->ShowMessage(this, windowTitle(), QString::fromUtf8(kTooManyFiles));
      return;
    case LogFileChoice::Outcome::Chosen:
      session_.Choose(choice.paths);
      break;
    case LogFileChoice::Outcome::Cancelled:
      break;  // the previous selection is decoded again
  }
  DecodeSelection();
}

void MainWindow::OpenFiles(const QStringList& paths) {
  if (Busy() || paths.isEmpty()) return;
  BeginOpen();
  session_.Choose(paths);
  DecodeSelection();
}

// Every Open starts with fresh captions, empty value boxes and an empty
// record store; a live session ends first.
void MainWindow::BeginOpen() {
  EndLiveSession();
  grid_->InitChannelCaptions();
  grid_->ClearValues();
  session_.Begin();
}

void MainWindow::DecodeSelection() {
  if (session_.Selection().isEmpty()) return;
  session_.StartDecode();
  run_ = std::make_unique<DecodeRun>(session_.Store(), session_.Selection(), kBatteryChannel, chart_->BarsChecked());
  connect(run_.get(), &DecodeRun::FileStarted, this, &MainWindow::OnFileStarted);
  connect(run_.get(), &DecodeRun::FileCounted, this, [this](const QString& path, quint64 records, quint64 rejected) {
    session_.Tally().Add(path, records, rejected);
  });
  connect(run_.get(), &DecodeRun::ProgressAvailable, this, &MainWindow::OnProgress);
  connect(run_.get(), &DecodeRun::FileEnded, this, &MainWindow::OnFileEnded);
  connect(run_.get(), &DecodeRun::Finished, this, &MainWindow::OnDecodeFinished);
  connect(run_.get(), &DecodeRun::FileNoted, this,
          [this](const QString& path, const QString& note) { navigator_->SetStatus(path + ": " + note); });
  run_->SetMergeDuplicates(MergesDuplicates());
  run_->SetRejectedFrames(session_.Rejected());
  UpdateCommandStates();
  run_->Start();
}

void MainWindow::OnFileStarted(const QString& path) {
  session_.SetCurrentFile(path);
  navigator_->SetStatus(path);
}

void MainWindow::OnProgress() {
  if (!run_) return;
  const DecodeProgress progress = run_->TakeProgress();
  navigator_->SetStatus(progress.percent < 0 ? progress.file
                                             : QStringLiteral("%1   (%2 %)").arg(progress.file).arg(progress.percent));
  session_.SetAddressPair(progress.addressPair);
  if (session_.TimeStampChanged(progress.timeStampSerial)) navigator_->SetTimeStamp(progress.timeStamp);
  session_.LogDecodedFrames(progress.recordCount);
}

void MainWindow::OnFileEnded(const QString& path, qint64 recordCount, const QString& error,
                             const std::shared_ptr<const ChartSeries>& chart) {
  if (!run_) return;  // the window was closed meanwhile
  if (!error.isEmpty()) {
    const QString failure = QStringLiteral("%1: %2").arg(path, error);
    session_.AddFailure(failure);
    navigator_->SetStatus(failure);
  } else {
    navigator_->SetStatus(session_.Tally().FileText());
  }
  session_.LogDecodedFrames(recordCount);
  RunClosingSteps(recordCount, chart.get());
}

void MainWindow::OnDecodeFinished() {
  run_.reset();
  if (!session_.Failures().isEmpty())
    navigator_->SetStatus(session_.Failures().join("; "));
  else if (session_.Tally().Files() > 1)
    navigator_->SetStatus(session_.Tally().TotalText());
  UpdateCommandStates();
  emit DecodeFinished();
}

// After every file, with the records up to that file's end: navigation
// enabled up to the last record, channel 33 selected and charted, and the
// record at the scroll bar's position shown. An Open without a record shows
// "#0 / 0", an empty grid and an empty chart. The decode's thread has made
// the chart beforehand.
void MainWindow::RunClosingSteps(std::int64_t recordCount, const ChartSeries* chart) {
  navigator_->SetRecordRange(recordCount);
  navigator_->WriteCounter(recordCount);
  RunSelectionHandler(kBatteryChannel, recordCount, chart);
  OnScrollChange(recordCount);
  if (recordCount == 0) {
    navigator_->SetTimeStamp({});
    navigator_->SetLinkSummary({});
  }
}

}  // namespace corvane::ui
