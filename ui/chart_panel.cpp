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
constexpr std::int64_t kPrefetchDistance = 16;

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
bool ChartPanel::ShowsBars() const { return bars_->visible(); }
std::int64_t ChartPanel::CategoryCount() const { return categories_; }
QMap<double, QString> ChartPanel::TickLabels() const { return ticker_->ticks(); }

void ChartPanel::DrawChannelChart(const Records& records, std::int64_t count, int channel) {
  const bool bars = BarsChecked();
  ApplyStyleValue(bars);
  count = std::clamp<std::int64_t>(count, 0, records.RecordCount());
  categories_ = count;
  if (const std::optional<std::int64_t> n = corvane::ui::LabelSpacing(count)) spacing_ = *n;
  valueSpan_ = FillSeries(records, count, channel, bars);
  LabelCategories(records, count);
  ResetView();
}

ChartPanel::ValueSpan ChartPanel::FillSeries(const Records& records, std::int64_t count, int channel, bool bars) {
  const auto slot = static_cast<std::size_t>(std::clamp(channel, 0, kChannelSlots - 1));
  QVector<QCPBarsData> barData(bars ? count : 0);
  QVector<QCPGraphData> lineData(bars ? 0 : count);
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  double low = bars ? 0 : kInfinity;
  double high = bars ? 0 : -kInfinity;
  for (std::int64_t i = 1; i <= count; ++i) {
    // Records lie far apart; ask for a later one's value early.
    if (i + kPrefetchDistance <= count) __builtin_prefetch(&records.At(i + kPrefetchDistance).Values()[slot]);
    const double value = records.At(i).Values()[slot];
    const auto at = static_cast<qsizetype>(i - 1);
    if (bars) barData[at] = QCPBarsData(static_cast<double>(i), value);
    else lineData[at] = QCPGraphData(static_cast<double>(i), value);
    if (std::isfinite(value)) {
      low = std::min(low, value);
      high = std::max(high, value);
    }
  }
  bars_->data()->set(barData, true);
  line_->data()->set(lineData, true);
  bars_->setVisible(bars);
  line_->setVisible(!bars);
  if (!(low <= high)) return {};
  const double margin = high > low ? (high - low) * 0.05 : std::max(std::abs(high) * 0.05, 1.0);
  return {low - (low < 0 || !bars ? margin : 0), high + (high > 0 || !bars ? margin : 0)};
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
