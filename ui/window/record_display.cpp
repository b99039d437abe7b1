// Showing one record in the grid, and charting the selected channel.
#include "channel_grid.h"
#include "chart_panel.h"
#include "frame_inspection.h"
#include "limits_commands.h"
#include "main_window.h"
#include "navigator.h"
#include "tlm_report.h"

namespace corvane::ui {

namespace {

constexpr std::size_t kTimeStampLength = 27;

// The value texts use the user's decimal separator.
QString Localised(const std::string& text, const QString& decimalPoint) {
  QString localised = QString::fromStdString(text);
  if (decimalPoint != QLatin1String(".")) localised.replace(QLatin1Char('.'), decimalPoint);
  return localised;
}

}  // namespace

// The Change handler of the scroll bar.
void MainWindow::OnScrollChange(std::int64_t recordCount) {
  navigator_->WriteCounter(recordCount);
  limits_->RecordsArrived();
  ShowRecord(navigator_->Position());
}

// A position that names no record of this Open changes nothing.
void MainWindow::ShowRecord(std::int64_t position) {
  if (position < 1 || position > RecordCount()) return;
  const TelemetryRecord record = Store().At(position);
  // The same texts as corvane-cli's TLM report, before the locale's separator.
  const GridTexts texts = RecordTexts(record, '.');
  for (const Channel& channel : ChannelTable) {
    if (channel.HasGridRow())
      grid_->SetValueText(channel.index, Localised(texts[static_cast<std::size_t>(channel.index)].value, decimalPoint_));
  }
  const std::string_view utc = std::string_view(record.Utc()).substr(0, kTimeStampLength);
  navigator_->SetTimeStamp(QString::fromLatin1(utc.data(), static_cast<qsizetype>(utc.size())));
  session_.LogShownRecord(record);
  navigator_->SetLinkSummary(QString::fromStdString(record.LinkSummary()));
  chart_->SetMarker(position);
  if (inspection_) inspection_->ShowRecord(position);
  limits_->ColourRecord(position);
}

void MainWindow::SelectChannel(int index) { RunSelectionHandler(index, RecordCount()); }

void MainWindow::RunSelectionHandler(int index, std::int64_t recordCount, const ChartSeries* prepared) {
  selectedChannel_ = index;
  chart_->SetCaption(grid_->Caption(index));
  grid_->ShowSelection(index);
  if (inspection_) inspection_->ChooseChannel(index);
  DrawChannelChart(index, recordCount, prepared);
}

void MainWindow::DrawChannelChart(int channel, std::int64_t recordCount, const ChartSeries* prepared) {
  if (prepared && prepared->channel == channel && prepared->count == recordCount &&
      prepared->bars == chart_->BarsChecked() && recordCount <= RecordCount()) {
    chart_->DrawChannelChart(session_.Store(), *prepared);
    return;
  }
  chart_->DrawChannelChart(session_.Store(), recordCount, channel);
}

}  // namespace corvane::ui
