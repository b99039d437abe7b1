#include "live/live_feature.h"

#include <QFile>

#include "chart/chart_panel.h"
#include "chart/chart_preparer.h"
#include "common/local_path.h"
#include "common/message_boxes.h"
#include "common/window_activity.h"
#include "live/connection_indicator.h"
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
  longestPause_ = std::chrono::seconds(settings.kissRetryMaxS);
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

std::optional<bool> LiveFeature::ContinueShownRecords() {
  const std::int64_t shown = needs_.display.RecordCount();
  if (shown == 0) return false;
  switch (needs_.dialogs.AskContinue(&needs_.window, shown)) {
    case SessionStart::Continue: return true;
    case SessionStart::New: return false;
    case SessionStart::Cancel: break;
  }
  return std::nullopt;
}

// A new live session starts like an Open: fresh captions, empty values, a
// fresh store, "#0 / 0" and the empty chart of the default chart channel. A
// continued one adds its records after those shown, numbered on from them.
void LiveFeature::Start(LiveTarget target) {
  const std::optional<bool> continued = ContinueShownRecords();
  if (!continued) return;
  OpenSession& session = needs_.session;
  if (!*continued) {
    needs_.display.StartAfresh();
    session.StartDecode();
  }
  End();  // a session before ends here, so that its outputs' outboxes close before the new ones open
  auto live = std::make_unique<LiveSession>(session.Store(), target, needs_.clock);
  live->SetRejectedFrames(session.Rejected());
  live->SetLongestPause(longestPause_);
  if (needs_.outputs)
    live->SetRecordOutputs(needs_.outputs(target.kind == LiveTarget::Kind::Tnc ? RunKind::Tnc : RunKind::FollowedLog));
  progress_ = live->TakeProgress();
  session.SetCurrentFile(target.kind == LiveTarget::Kind::Tnc ? progress_.recordingPath : target.log);
  if (*continued) {
    shownCount_ = chartedCount_ = needs_.display.RecordCount();
    needs_.navigator.Log(QStringLiteral("%1: the session continues after record %2").arg(target.Name()).arg(shownCount_),
                         StatusKind::Note);
  } else {
    shownCount_ = chartedCount_ = 0;
    chartDrawn_ = {};
    needs_.display.ShowRecordsUpTo(0, nullptr);
  }
  needs_.navigator.Log(LiveStatusText(target, progress_, shownCount_, std::chrono::steady_clock::now()),
                       StatusKind::Note);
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
  const LiveReport before = progress_;
  progress_ = live_->TakeProgress();
  if (!live_->Running()) progress_.state = LiveState::Ended;
  const std::int64_t count = needs_.display.RecordCount();
  if (count != shownCount_) ShowRecords(count);
  RefreshChart(count, !live_->Running());
  if (live_->Target().kind == LiveTarget::Kind::Tnc && !progress_.recordingPath.isEmpty())
    needs_.session.SetCurrentFile(progress_.recordingPath);  // a new file after midnight
  needs_.indicator.Show(LookOf(live_->Target(), progress_, count, std::chrono::steady_clock::now()));
  TellChanges(before, count);
  WriteStatusLine(count);
}

// The message log hears of every change of the connection, of a recording
// that fails and of a followed log that starts over.
void LiveFeature::TellChanges(const LiveReport& before, std::int64_t recordCount) {
  Navigator& navigator = needs_.navigator;
  const LiveTarget& target = live_->Target();
  // Each attempt after a failure connects anew: the failure itself is the news.
  if (progress_.state != before.state && progress_.state != LiveState::Connecting) {
    const QString text = LiveStatusText(target, progress_, recordCount, std::chrono::steady_clock::now());
    const bool failed = progress_.state == LiveState::Ended && !progress_.reason.isEmpty();
    const StatusKind kind = failed                                   ? StatusKind::Error
                            : progress_.state == LiveState::Retrying ? StatusKind::Warning
                                                                     : StatusKind::Note;
    navigator.Log(text, kind);
  }
  if (progress_.recordingError != before.recordingError && !progress_.recordingError.isEmpty())
    navigator.SetStatus(QStringLiteral("%1 could not be written: %2").arg(progress_.recordingPath, progress_.recordingError),
                        StatusKind::Error);
  if (progress_.restarts != before.restarts)
    navigator.SetStatus(QStringLiteral("%1 was %2: the %3 records read so far are kept, reading restarted at byte 0")
                            .arg(target.log, progress_.restartHow)
                            .arg(recordCount),
                        StatusKind::Warning);
}

// The status line tells the session as it goes, unless the user has been
// told something else lately: an export's progress and outcome, a warning.
void LiveFeature::WriteStatusLine(std::int64_t recordCount) {
  Navigator& navigator = needs_.navigator;
  const bool ended = progress_.state == LiveState::Ended;
  const bool otherNews = navigator.StatusKindShown() != StatusKind::Progress &&
                         navigator.StatusAgeMs() < Navigator::kAlertHoldMs;
  if (needs_.activity.Exporting() || (otherNews && !ended)) return;
  const QString text = LiveStatusText(live_->Target(), progress_, recordCount, std::chrono::steady_clock::now());
  const bool failed = ended && !progress_.reason.isEmpty();
  navigator.SetStatus(text, failed ? StatusKind::Error : StatusKind::Progress, false);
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
