/*
 * RecordDisplay keeps the grid, chart, navigator and open session, held by reference in needs_,
 * showing one record and charting one channel. ShowRecordsUpTo sets the navigator's range and
 * counter and selects and charts the default channel. It then goes through OnScrollChange to
 * ShowRecord at the navigator's position. ShowRecord fills every grid row from the store, then
 * sets the time stamp, log, link summary and chart marker, and emits RecordShown. selectedChannel_
 * is the only state kept here: RunSelectionHandler sets it and RedrawChart reuses it.
 */
#include "window/record_display.h"

#include "chart/chart_panel.h"
#include "open/open_session.h"
#include "record_stations.h"
#include "tlm_report.h"
#include "window/channel_grid.h"
#include "window/navigator.h"

namespace corvane::ui {

namespace {

// Time stamps are cut to at most this many characters; a shorter one is kept whole.
constexpr std::size_t kTimeStampLength = 27;

// The value texts use the user's decimal separator.
QString Localised(const std::string& text, const QString& decimalPoint) {
  QString localised = QString::fromStdString(text);
  // Every '.' is replaced, not only the first: with "," as separator, "3.25" becomes "3,25".
  if (decimalPoint != QLatin1String(".")) localised.replace(QLatin1Char('.'), decimalPoint);
  return localised;
}

}  // namespace

QString TimeStampLine(const Records& records, std::int64_t position) {
  // substr from 0 clamps to the text's length, so it never throws.
  const std::string_view utc = std::string_view(records.At(position).Utc()).substr(0, kTimeStampLength);
  QString line = QString::fromLatin1(utc.data(), static_cast<qsizetype>(utc.size()));
  // The second line is added only when some station is known, so a record without stations gives
  // one line.
  if (const std::string heardBy = HeardByText(records, position); !heardBy.empty())
    line += '\n' + QString::fromStdString(heardBy);
  return line;
}

RecordDisplay::RecordDisplay(Needs needs, QObject* parent) : QObject(parent), needs_(std::move(needs)) {}

// Asked of the store on each call, so it follows records decoded since the last call.
std::int64_t RecordDisplay::RecordCount() const { return needs_.session.Store()->RecordCount(); }

void RecordDisplay::StartAfresh() {
  // Emitted before anything is reset, so followers drop their state before the captions and the
  // store are renewed.
  emit StartingAfresh();
  needs_.grid.InitChannelCaptions();
  needs_.grid.ClearValues();
  needs_.session.Begin();
}

void RecordDisplay::OnScrollChange(std::int64_t recordCount) {
  needs_.navigator.WriteCounter(recordCount);
  emit RecordsArrived();
  // ShowRecord ignores a position outside 1..RecordCount, so an empty store leaves the display as
  // it is.
  ShowRecord(needs_.navigator.Position());
}

void RecordDisplay::ShowRecord(std::int64_t position) {
  // Position 0, which an Open without records gives, or one past the decoded records, returns
  // without touching the display.
  if (position < 1 || position > RecordCount()) return;
  const TelemetryRecord record = needs_.session.Store()->At(position);
  // The same texts as corvane-cli's TLM report, before the locale's separator.
  const GridTexts texts = RecordTexts(record, '.');
  for (const Channel& channel : ChannelTable) {
    // Channels without a grid row are skipped; texts are indexed by channel.index.
    if (channel.HasGridRow())
      needs_.grid.SetValueText(channel.index,
                               Localised(texts[static_cast<std::size_t>(channel.index)].value, needs_.decimalPoint));
  }
  needs_.navigator.SetTimeStamp(TimeStampLine(*needs_.session.Store(), position));
  needs_.session.LogShownRecord(record);
  needs_.navigator.SetLinkSummary(QString::fromStdString(record.LinkSummary()));
  needs_.chart.SetMarker(position);
  // Emitted last, so handlers see the grid, bottom band and marker already showing this record.
  emit RecordShown(position);
}

// Always uses the store's current count and no prepared series, so the chart is computed afresh.
void RecordDisplay::SelectChannel(int index) { RunSelectionHandler(index, RecordCount(), nullptr); }

void RecordDisplay::RedrawChart() { DrawChannelChart(selectedChannel_, RecordCount()); }

// An Open without a record shows "#0 / 0", an empty grid and an empty chart.
void RecordDisplay::ShowRecordsUpTo(std::int64_t recordCount, const ChartSeries* prepared) {
  // The range is set before the counter and selection, so the navigator's position is within it
  // when OnScrollChange reads it.
  needs_.navigator.SetRecordRange(recordCount);
  needs_.navigator.WriteCounter(recordCount);
  RunSelectionHandler(kDefaultChartChannel, recordCount, prepared);
  OnScrollChange(recordCount);
  // With no records, ShowRecord returns at its guard, so the old time stamp and link summary are
  // cleared here instead.
  if (recordCount == 0) {
    needs_.navigator.SetTimeStamp({});
    needs_.navigator.SetLinkSummary({});
  }
}

void RecordDisplay::RunSelectionHandler(int index, std::int64_t recordCount, const ChartSeries* prepared) {
  // Set before ChannelSelected is emitted, so its handlers read the new channel from
  // SelectedChannel.
  selectedChannel_ = index;
  needs_.chart.SetCaption(needs_.grid.Caption(index));
  needs_.grid.ShowSelection(index);
  emit ChannelSelected(index);
  DrawChannelChart(index, recordCount, prepared);
}

void RecordDisplay::DrawChannelChart(int channel, std::int64_t recordCount, const ChartSeries* prepared) {
  // The prepared series is reused only when channel, count and bars setting all match and the
  // store holds that many records. For example, a series for channel 3 over 500 records drawn as
  // bars is recomputed once the bars box is unchecked.
  if (prepared && prepared->channel == channel && prepared->count == recordCount &&
      prepared->bars == needs_.chart.BarsChecked() && recordCount <= RecordCount()) {
    needs_.chart.DrawChannelChart(needs_.session.Store(), *prepared);
    return;
  }
  needs_.chart.DrawChannelChart(needs_.session.Store(), recordCount, channel);
}

}  // namespace corvane::ui
