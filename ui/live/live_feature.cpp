// The live session's commands: "Connect to TNC…", "Follow Log…" and
// "Disconnect", and bringing the window up to date as records arrive.
// The session itself (sources, decoder, recording) runs in LiveSession.
#include "channel_grid.h"
#include "chart_panel.h"
#include "chart_preparer.h"
#include "limits_commands.h"
#include "local_path.h"
#include "main_window.h"
#include "message_boxes.h"
#include "navigator.h"
#include "live_settings.h"
#include "settings_update.h"

namespace corvane::ui {

namespace {

// The chart of a growing store is redrawn at most this often.
constexpr auto kChartInterval = std::chrono::milliseconds(250);

}  // namespace

void MainWindow::ConnectToTnc() {
  if (Busy()) return;
  const std::optional<TncChoice> choice = liveDialogs_->AskTnc(this, lastTnc_);
  if (!choice) return;
  lastTnc_ = *choice;
  const WriteResult saved = SetSettingsKeys(
      LocalPath(settingsPath_), {{"KISS_HOST", LocalPath(choice->host)}, {"KISS_PORT", std::to_string(choice->port)}});
  if (!saved.ok)
    messages_->ShowMessage(this, QStringLiteral("Error"),
                           QStringLiteral("%1 could not be written: %2").arg(settingsPath_, QString::fromLocal8Bit(saved.error)));
  StartLive({LiveTarget::Kind::Tnc, choice->host, choice->port, recordingFolder_, {}});
}

void MainWindow::FollowLog() {
  if (Busy()) return;
  const QString path = liveDialogs_->ChooseFollowedLog(this);
  if (path.isEmpty()) return;
  StartLive({LiveTarget::Kind::FollowedLog, {}, 0, {}, path});
}

// A live session starts like an Open: fresh captions, empty values, a fresh
// store, "#0 / 0" and the empty chart of channel 33.
void MainWindow::StartLive(const LiveTarget& target) {
  BeginOpen();
  session_.StartDecode();
  live_ = std::make_unique<LiveSession>(session_.Store(), target, liveClock_);
  live_->SetRejectedFrames(session_.Rejected());
  liveProgress_ = live_->TakeProgress();
  session_.SetCurrentFile(target.kind == LiveTarget::Kind::Tnc ? liveProgress_.recordingPath : target.log);
  liveShownCount_ = liveChartedCount_ = 0;
  liveChartDrawn_ = {};
  RunClosingSteps(0, nullptr);
  connect(live_.get(), &LiveSession::Refresh, this, &MainWindow::OnLiveRefresh);
  UpdateCommandStates();
  live_->Start();
  OnLiveRefresh();
}

void MainWindow::Disconnect() {
  if (!live_) return;
  live_->Stop();
  OnLiveRefresh();  // the last records and "disconnected from ..."
  live_.reset();
  UpdateCommandStates();
}

void MainWindow::EndLiveSession() {
  if (!live_) return;
  live_.reset();
  UpdateCommandStates();
}

void MainWindow::OnLiveRefresh() {
  if (!live_) return;
  liveProgress_ = live_->TakeProgress();
  if (!live_->Running()) liveProgress_.state = LiveState::Ended;
  const std::int64_t count = RecordCount();
  if (count != liveShownCount_) ShowLiveRecords(count);
  RefreshLiveChart(count, !live_->Running());
  if (live_->Target().kind == LiveTarget::Kind::Tnc && !liveProgress_.recordingPath.isEmpty())
    session_.SetCurrentFile(liveProgress_.recordingPath);  // a new file after midnight
  // An export's progress and outcome keep the status line while it runs.
  if (!Exporting())
    navigator_->SetStatus(LiveStatusText(live_->Target(), liveProgress_, count, std::chrono::steady_clock::now()));
}

// The chart grows at most every kChartInterval. Its series is made on the
// preparer's thread (a million records take longer than the window may go
// without answering); the session's last records are always charted. The
// time axis places records itself and is drawn here.
void MainWindow::RefreshLiveChart(std::int64_t recordCount, bool last) {
  const auto now = std::chrono::steady_clock::now();
  if (liveChartedCount_ == recordCount || (!last && now - liveChartDrawn_ < kChartInterval)) return;
  if (chart_->TimeAxis()) {
    liveChartDrawn_ = now;
    liveChartedCount_ = recordCount;
    DrawChannelChart(selectedChannel_, recordCount);
    return;
  }
  if (!liveChart_) {
    liveChart_ = std::make_unique<ChartPreparer>();
    connect(liveChart_.get(), &ChartPreparer::Ready, this, &MainWindow::DrawPreparedLiveChart);
  }
  if (liveChart_->Busy() && !last) return;
  liveChartDrawn_ = now;
  liveChartedCount_ = recordCount;
  liveChart_->Request(session_.Store(), recordCount, selectedChannel_, chart_->BarsChecked());
}

// A series made for another store, channel or chart form is dropped: the
// window has drawn the chart the user asked for since.
void MainWindow::DrawPreparedLiveChart() {
  const std::optional<ChartPreparer::Prepared> ready = liveChart_->TakeReady();
  if (!ready || ready->records != session_.Store()) return;
  const ChartSeries& series = *ready->series;
  if (series.channel != selectedChannel_ || series.bars != chart_->BarsChecked() || chart_->TimeAxis()) return;
  DrawChannelChart(selectedChannel_, series.count, &series);
}

// The shown record follows the newest while the scroll bar stands at the
// last record; a user who moved back stays where he is while the total grows.
void MainWindow::ShowLiveRecords(std::int64_t recordCount) {
  const bool followNewest = liveShownCount_ == 0 || navigator_->Position() >= liveShownCount_;
  liveShownCount_ = recordCount;
  session_.LogDecodedFrames(recordCount);
  limits_->RecordsArrived();
  navigator_->SetRecordRange(recordCount);
  if (!followNewest) {
    navigator_->WriteCounter(recordCount);
    return;
  }
  const bool moves = navigator_->Position() != recordCount;
  navigator_->SetPosition(static_cast<int>(std::min<std::int64_t>(recordCount, INT32_MAX)));
  if (!moves) OnScrollChange(recordCount);
}

}  // namespace corvane::ui
