#include "live/live_feature.h"

#include <QFile>

#include "chart/chart_panel.h"
#include "chart/chart_preparer.h"
#include "common/local_path.h"
#include "common/message_boxes.h"
#include "common/window_activity.h"
#include "live_settings.h"
#include "open/open_session.h"
#include "settings_update.h"
#include "window/navigator.h"
#include "window/record_display.h"

namespace corvane::ui {

namespace {

// The chart of a growing store is redrawn at most this often.
constexpr auto kChartInterval = std::chrono::milliseconds(250);

}  // namespace

// The last TNC and the recording folder are kept where the window writes them.
LiveFeature::LiveFeature(Needs needs, QObject* parent) : QObject(parent), needs_(std::move(needs)) {
  const LiveSettings settings = ReadLiveSettings(LocalPath(needs_.settingsPath));
  lastTnc_ = {QString::fromStdString(settings.kissHost), settings.kissPort};
  recordingFolder_ = settings.logPath.empty() ? needs_.imagePath : FromLocalPath(settings.logPath);
}

LiveFeature::~LiveFeature() = default;

void LiveFeature::ConnectToTnc() {
  if (needs_.activity.Busy()) return;
  const std::optional<TncChoice> choice = needs_.dialogs.AskTnc(&needs_.window, lastTnc_);
  if (!choice) return;
  lastTnc_ = *choice;
  const WriteResult saved =
      SetSettingsKeys(LocalPath(needs_.settingsPath),
                      {{"KISS_HOST", LocalPath(choice->host)}, {"KISS_PORT", std::to_string(choice->port)}});
  if (!saved.ok)
    needs_.messages.ShowMessage(
        &needs_.window, QStringLiteral("Error"),
        QStringLiteral("%1 could not be written: %2").arg(needs_.settingsPath, QString::fromLocal8Bit(saved.error)));
  Start({LiveTarget::Kind::Tnc, choice->host, choice->port, recordingFolder_, {}});
}

void LiveFeature::FollowLog() {
  if (needs_.activity.Busy()) return;
  const QString path = needs_.dialogs.ChooseFollowedLog(&needs_.window);
  if (path.isEmpty()) return;
  Start({LiveTarget::Kind::FollowedLog, {}, 0, {}, path});
}

void LiveFeature::SetSession(std::unique_ptr<LiveSession> live) {
  live_ = std::move(live);
  needs_.activity.SetLive(live_ != nullptr);
}

// A live session starts like an Open: fresh captions, empty values, a fresh
// store, "#0 / 0" and the empty chart of the default chart channel.
void LiveFeature::Start(const LiveTarget& target) {
  needs_.display.StartAfresh();
  OpenSession& session = needs_.session;
  session.StartDecode();
  auto live = std::make_unique<LiveSession>(session.Store(), target, needs_.clock);
  live->SetRejectedFrames(session.Rejected());
  progress_ = live->TakeProgress();
  session.SetCurrentFile(target.kind == LiveTarget::Kind::Tnc ? progress_.recordingPath : target.log);
  shownCount_ = chartedCount_ = 0;
  chartDrawn_ = {};
  needs_.display.ShowRecordsUpTo(0, nullptr);
  connect(live.get(), &LiveSession::Refresh, this, &LiveFeature::OnRefresh);
  LiveSession& started = *live;
  SetSession(std::move(live));
  started.Start();
  OnRefresh();
}

void LiveFeature::Disconnect() {
  if (!live_) return;
  live_->Stop();
  OnRefresh();  // the last records and "disconnected from ..."
  SetSession(nullptr);
}

void LiveFeature::End() {
  if (live_) SetSession(nullptr);
}

void LiveFeature::OnRefresh() {
  if (!live_) return;
  progress_ = live_->TakeProgress();
  if (!live_->Running()) progress_.state = LiveState::Ended;
  const std::int64_t count = needs_.display.RecordCount();
  if (count != shownCount_) ShowRecords(count);
  RefreshChart(count, !live_->Running());
  if (live_->Target().kind == LiveTarget::Kind::Tnc && !progress_.recordingPath.isEmpty())
    needs_.session.SetCurrentFile(progress_.recordingPath);  // a new file after midnight
  // An export's progress and outcome keep the status line while it runs.
  if (!needs_.activity.Exporting())
    needs_.navigator.SetStatus(LiveStatusText(live_->Target(), progress_, count, std::chrono::steady_clock::now()));
}

// The chart grows at most every kChartInterval. Its series is made on the
// preparer's thread (a million records take longer than the window may go
// without answering); the session's last records are always charted. The
// time axis places records itself and is drawn here.
void LiveFeature::RefreshChart(std::int64_t recordCount, bool last) {
  const auto now = std::chrono::steady_clock::now();
  if (chartedCount_ == recordCount || (!last && now - chartDrawn_ < kChartInterval)) return;
  RecordDisplay& display = needs_.display;
  if (needs_.chart.TimeAxis()) {
    chartDrawn_ = now;
    chartedCount_ = recordCount;
    display.DrawChannelChart(display.SelectedChannel(), recordCount);
    return;
  }
  if (!chart_) {
    chart_ = std::make_unique<ChartPreparer>();
    connect(chart_.get(), &ChartPreparer::Ready, this, &LiveFeature::DrawPreparedChart);
  }
  if (chart_->Busy() && !last) return;
  chartDrawn_ = now;
  chartedCount_ = recordCount;
  chart_->Request(needs_.session.Store(), recordCount, display.SelectedChannel(), needs_.chart.BarsChecked());
}

// A series made for another store, channel or chart form is dropped: the
// window has drawn the chart the user asked for since.
void LiveFeature::DrawPreparedChart() {
  const std::optional<ChartPreparer::Prepared> ready = chart_->TakeReady();
  if (!ready || ready->records != needs_.session.Store()) return;
  const ChartSeries& series = *ready->series;
  const int selected = needs_.display.SelectedChannel();
  if (series.channel != selected || series.bars != needs_.chart.BarsChecked() || needs_.chart.TimeAxis()) return;
  needs_.display.DrawChannelChart(selected, series.count, &series);
}

// The shown record follows the newest while the scroll bar stands at the
// last record; a user who moved back stays where he is while the total grows.
void LiveFeature::ShowRecords(std::int64_t recordCount) {
  Navigator& navigator = needs_.navigator;
  const bool followNewest = shownCount_ == 0 || navigator.Position() >= shownCount_;
  shownCount_ = recordCount;
  needs_.session.LogDecodedFrames(recordCount);
  needs_.display.NoteRecordsArrived();
  navigator.SetRecordRange(recordCount);
  if (!followNewest) {
    navigator.WriteCounter(recordCount);
    return;
  }
  const bool moves = navigator.Position() != recordCount;
  navigator.SetPosition(static_cast<int>(std::min<std::int64_t>(recordCount, INT32_MAX)));
  if (!moves) needs_.display.OnScrollChange(recordCount);
}

}  // namespace corvane::ui
