// Showing one record in the grid, and charting the selected channel.
#include "channel_grid.h"
#include "chart_panel.h"
#include "main_window.h"
#include "navigator.h"
#include "value_text.h"

namespace corvane::ui {

namespace {
// Only the first 27 characters of the record's UTC text are shown; substr keeps a shorter text
// whole.
constexpr std::size_t kTimeStampLength = 27;
}  // namespace

// The Change handler of the scroll bar.
void MainWindow::OnScrollChange(std::int64_t recordCount) {
  navigator_->WriteCounter(recordCount);
  ShowRecord(navigator_->Position());
}

// A position that names no record of this Open changes nothing.
void MainWindow::ShowRecord(std::int64_t position) {
  // Positions count from 1, so 0 or one past the last record leaves the grid, the time stamp and
  // the marker as they were.
  if (position < 1 || position > records_->RecordCount()) return;
  const TelemetryRecord record = records_->At(position);
  for (int index = 0; index <= 87; ++index) grid_->SetValueText(index, ValueText(record, index));
  const std::string_view utc = std::string_view(record.Utc()).substr(0, kTimeStampLength);
  navigator_->SetTimeStamp(QString::fromLatin1(utc.data(), static_cast<qsizetype>(utc.size())));
  // The grid is filled in two ranges, 0 to 87 and then kFirstPointingChannel up to kChannelSlots,
  // with the time stamp set in between.
  for (int index = kFirstPointingChannel; index < kChannelSlots; ++index)
    grid_->SetValueText(index, ValueText(record, index));
  hexLog_.Append(record.HexDump());
  navigator_->SetLinkSummary(QString::fromStdString(record.LinkSummary()));
  chart_->SetMarker(position);
}

// The value texts use the user's decimal separator.
QString MainWindow::ValueText(const TelemetryRecord& record, int index) const {
  QString text = QString::fromStdString(GridValueText(record, index, '.'));
  // Every dot of the formatted text is swapped, so with a comma as separator 4.12 becomes 4,12.
  if (decimalPoint_ != QLatin1String(".")) text.replace(QLatin1Char('.'), decimalPoint_);
  return text;
}

void MainWindow::SelectChannel(int index) { RunSelectionHandler(index, RecordCount()); }

void MainWindow::RunSelectionHandler(int index, std::int64_t recordCount, const ChartSeries* prepared) {
  selectedChannel_ = index;
  chart_->SetCaption(grid_->Caption(index));
  grid_->ShowSelection(index);
  DrawChannelChart(index, recordCount, prepared);
}

void MainWindow::DrawChannelChart(int channel, std::int64_t recordCount, const ChartSeries* prepared) {
  // A chart prepared on the decode's thread is drawn only when it matches the channel, the record
  // count and the bar setting, and the store holds that many records; otherwise the panel builds
  // the chart from the store.
  if (prepared && prepared->channel == channel && prepared->count == recordCount &&
      prepared->bars == chart_->BarsChecked() && recordCount <= records_->RecordCount()) {
    chart_->DrawChannelChart(records_, *prepared);
    return;
  }
  chart_->DrawChannelChart(records_, recordCount, channel);
}

}  // namespace corvane::ui
