#include "chart_panel.h"

#include <QCheckBox>
#include <algorithm>
#include <cmath>
#include <limits>

#include "category_axis.h"
#include "column_bars.h"
#include "window_fonts.h"
#include "window_layout.h"

namespace corvane::ui {

namespace {

const QColor kSeriesColour(36, 84, 160);
constexpr float kBarsStyle = 1;
constexpr float kLineStyle = 100;

QRect InFrame(const int (&twips)[4]) { return PxRect(twips); }

}  // namespace

ChartPanel::ChartPanel(QWidget* parent) : QGroupBox(parent) {
  setObjectName("Frame1");
  setGeometry(PxRect(kChartFrame));
  setFont(BoldFont(9.75));

  plot_ = new QCustomPlot(this);
  plot_->setObjectName("MSChart1");
  plot_->setFont(DefaultFont());
  plot_->setGeometry(InFrame(kChartInFrame));
  plot_->setToolTip("graphical value");
  plot_->setBackground(QColor(255, 255, 255));
  plot_->setNoAntialiasingOnDrag(true);
  plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  plot_->axisRect()->setRangeDrag(Qt::Horizontal);
  plot_->axisRect()->setRangeZoom(Qt::Horizontal);
  connect(plot_, &QCustomPlot::mouseDoubleClick, this, [this] { ResetView(); });

  ticker_.reset(new QCPAxisTickerText);
  ticker_->setSubTickCount(0);
  plot_->xAxis->setTicker(ticker_);
  plot_->xAxis->setTickLabelRotation(90);
  plot_->xAxis->setTickLabelFont(DefaultFont());
  plot_->yAxis->setTickLabelFont(DefaultFont());
  plot_->xAxis->setRange(0.5, 1.5);

  bars_ = new ColumnBars(plot_->xAxis, plot_->yAxis);
  bars_->setWidth(0.8);
  bars_->setBrush(kSeriesColour);
  line_ = plot_->addGraph();

  barsCheck_ = new QCheckBox("B", this);
  barsCheck_->setObjectName("Check1");
  barsCheck_->setFont(DefaultFont());
  // Where the style draws a wider box than the first layout allowed, the
  // box grows to the left so that "B" stays readable.
  QRect place = InFrame(kBarsCheckInFrame);
  place.setLeft(place.right() + 1 - std::max(place.width(), barsCheck_->sizeHint().width()));
  barsCheck_->setGeometry(place);
  barsCheck_->setChecked(true);
  connect(barsCheck_, &QCheckBox::clicked, this, &ChartPanel::BarsClicked);
}

void ChartPanel::SetCaption(const QString& caption) { setTitle(caption); }
QString ChartPanel::Caption() const { return title(); }
bool ChartPanel::BarsChecked() const { return barsCheck_->isChecked(); }
QWidget* ChartPanel::BarsSwitch() const { return barsCheck_; }
bool ChartPanel::ShowsBars() const { return bars_->visible(); }
std::int64_t ChartPanel::CategoryCount() const { return categories_; }
QMap<double, QString> ChartPanel::TickLabels() const { return ticker_->ticks(); }

void ChartPanel::DrawChannelChart(const Records& records, std::int64_t count, int channel) {
  count = std::clamp<std::int64_t>(count, 0, records.RecordCount());
  channel = std::clamp(channel, 0, kChannelSlots - 1);
  DrawChannelChart(records, MakeChartSeries(records, count, channel, BarsChecked()));
}

void ChartPanel::DrawChannelChart(const Records& records, const ChartSeries& series) {
  const bool bars = series.bars;
  ApplyStyleValue(bars);
  categories_ = series.count;
  if (const std::optional<std::int64_t> n = corvane::ui::LabelSpacing(series.count)) spacing_ = *n;
  bars_->SetBars(series.barData, series.blocks);
  line_->data()->set(series.lineData, true);
  bars_->setVisible(bars);
  line_->setVisible(!bars);
  valueSpan_ = SpanOf(series);
  LabelCategories(records, series.count);
  ResetView();
}

// Bars stand on zero, which stays in view; a line gets a margin both ways.
ChartPanel::ValueSpan ChartPanel::SpanOf(const ChartSeries& series) {
  const double low = series.bars ? std::min(series.low, 0.0) : series.low;
  const double high = series.bars ? std::max(series.high, 0.0) : series.high;
  if (!(low <= high)) return {};
  const double margin = high > low ? (high - low) * 0.05 : std::max(std::abs(high) * 0.05, 1.0);
  return {low - (low < 0 || !series.bars ? margin : 0), high + (high > 0 || !series.bars ? margin : 0)};
}

void ChartPanel::LabelCategories(const Records& records, std::int64_t count) {
  ticker_->clear();
  for (std::int64_t i = 1; i <= count; i += spacing_)
    ticker_->addTick(static_cast<double>(i), CategoryLabel(records.At(i).Utc(), i));
}

// The chart's style value of its series: 1 for bars, 100 for a line. It is
// the width of the series' pen in hundredths of a pixel: bars get a hairline
// outline, the line a one-pixel stroke.
void ChartPanel::ApplyStyleValue(bool bars) {
  styleValue_ = bars ? kBarsStyle : kLineStyle;
  QPen pen(kSeriesColour);
  pen.setWidthF(styleValue_ / 100.0);
  (bars ? static_cast<QCPAbstractPlottable*>(bars_) : line_)->setPen(pen);
}

void ChartPanel::ResetView() {
  plot_->xAxis->setRange(0.5, std::max<double>(static_cast<double>(categories_), 1) + 0.5);
  plot_->yAxis->setRange(valueSpan_.low, valueSpan_.high);
  plot_->replot();
}

}  // namespace corvane::ui
