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
      SetSelection(choice.paths);
      break;
    case LogFileChoice::Outcome::Cancelled:
      break;  // the previous selection is decoded again
  }
  DecodeSelection();
}

void MainWindow::OpenFiles(const QStringList& paths) {
  if (Busy() || paths.isEmpty()) return;
  BeginOpen();
  SetSelection(paths);
  DecodeSelection();
}

// Every Open starts with fresh captions, empty value boxes and an empty
// record store.
void MainWindow::BeginOpen() {
  grid_->InitChannelCaptions();
  grid_->ClearValues();
  records_ = std::make_shared<Records>();
  loggedRecords_ = 0;
}

void MainWindow::SetSelection(QStringList paths) {
  std::stable_sort(paths.begin(), paths.end(),
                   [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  selection_ = std::move(paths);
}

void MainWindow::DecodeSelection() {
  if (selection_.isEmpty()) return;
  failures_.clear();
  tally_ = {};
  run_ = std::make_unique<DecodeRun>(records_, selection_, kBatteryChannel, chart_->BarsChecked());
  connect(run_.get(), &DecodeRun::FileStarted, this, &MainWindow::OnFileStarted);
  connect(run_.get(), &DecodeRun::FileCounted, this, [this](const QString& path, quint64 records, quint64 rejected) {
    tally_.Add(path, records, rejected);
  });
  connect(run_.get(), &DecodeRun::ProgressAvailable, this, &MainWindow::OnProgress);
  connect(run_.get(), &DecodeRun::FileEnded, this, &MainWindow::OnFileEnded);
  connect(run_.get(), &DecodeRun::Finished, this, &MainWindow::OnDecodeFinished);
  timeStampSerial_ = 0;  // the new decode counts its time stamps from 0
  UpdateCommandStates();
  run_->Start();
}

void MainWindow::OnFileStarted(const QString& path) {
  currentFile_ = path;
  navigator_->SetStatus(path);
}

void MainWindow::OnProgress() {
  if (!run_) return;
  const DecodeProgress progress = run_->TakeProgress();
  navigator_->SetStatus(progress.percent < 0 ? progress.file
                                             : QStringLiteral("%1   (%2 %)").arg(progress.file).arg(progress.percent));
  addressPair_ = progress.addressPair;
  if (progress.timeStampSerial != timeStampSerial_) {
    timeStampSerial_ = progress.timeStampSerial;
    navigator_->SetTimeStamp(progress.timeStamp);
  }
  LogDecodedFrames(progress.recordCount);
}

void MainWindow::OnFileEnded(const QString& path, qint64 recordCount, const QString& error,
                             const std::shared_ptr<const ChartSeries>& chart) {
  if (!error.isEmpty()) {
    const QString failure = QStringLiteral("%1: %2").arg(path, error);
    failures_ << failure;
    navigator_->SetStatus(failure);
  } else {
    navigator_->SetStatus(tally_.FileText());
  }
  LogDecodedFrames(recordCount);
  RunClosingSteps(recordCount, chart.get());
}

void MainWindow::OnDecodeFinished() {
  run_.reset();
  if (!failures_.isEmpty())
    navigator_->SetStatus(failures_.join("; "));
  else if (tally_.Files() > 1)
    navigator_->SetStatus(tally_.TotalText());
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

// The decoder's dump line of every accepted frame, as far as the hex log
// keeps them.
void MainWindow::LogDecodedFrames(std::int64_t upTo) {
  upTo = std::min(upTo, records_->RecordCount());
  const std::int64_t first = std::max(loggedRecords_ + 1, upTo - static_cast<std::int64_t>(HexLog::kMaxLines) + 1);
  for (std::int64_t n = first; n <= upTo; ++n) hexLog_.Append(records_->At(n).HexDump());
  loggedRecords_ = std::max(loggedRecords_, upTo);
}

}  // namespace corvane::ui
