#include "chart_panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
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
const QColor kMarkerColour(220, 30, 30);
// The chart's own top layer, which has a paint buffer of its own.
constexpr const char* kMarkerLayer = "overlay";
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
  plot_->setFocusPolicy(Qt::StrongFocus);  // the record keys work here too
  connect(plot_, &QCustomPlot::mouseDoubleClick, this, [this] { ResetView(); });
  connect(plot_, &QCustomPlot::mousePress, this, [this](QMouseEvent* event) { pressedAt_ = event->pos(); });
  connect(plot_, &QCustomPlot::mouseRelease, this,
          [this](QMouseEvent* event) { OnMouseRelease(event->pos(), event->button()); });

  ticker_.reset(new QCPAxisTickerText);
  ticker_->setSubTickCount(0);
  plot_->xAxis->setTicker(ticker_);
  plot_->xAxis->setTickLabelRotation(90);
  plot_->xAxis->setTickLabelFont(DefaultFont());
  plot_->yAxis->setTickLabelFont(DefaultFont());
  plot_->xAxis->setRange(0.5, 1.5);
  connect(plot_->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] { LabelCategories(); });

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

  // The marker lives on a buffered layer of its own, so that moving it
  // redraws only the line, not a million bars.
  marker_ = new QCPItemStraightLine(plot_);
  marker_->setLayer(kMarkerLayer);
  marker_->setPen(QPen(kMarkerColour, 1));
  marker_->setSelectable(false);
  marker_->setAntialiased(false);
  for (QCPItemPosition* end : {marker_->point1, marker_->point2}) end->setTypeY(QCPItemPosition::ptAxisRectRatio);
  marker_->setVisible(false);
  FixMargins();
}

void ChartPanel::SetCaption(const QString& caption) { setTitle(caption); }
QString ChartPanel::Caption() const { return title(); }
bool ChartPanel::BarsChecked() const { return barsCheck_->isChecked(); }
QWidget* ChartPanel::BarsSwitch() const { return barsCheck_; }
bool ChartPanel::ShowsBars() const { return bars_->visible(); }
std::int64_t ChartPanel::CategoryCount() const { return categories_; }
QMap<double, QString> ChartPanel::TickLabels() const { return ticker_->ticks(); }

void ChartPanel::DrawChannelChart(std::shared_ptr<const Records> records, std::int64_t count, int channel) {
  count = std::clamp<std::int64_t>(count, 0, records->RecordCount());
  channel = std::clamp(channel, 0, kChannelSlots - 1);
  const ChartSeries series = MakeChartSeries(*records, count, channel, BarsChecked());
  DrawChannelChart(std::move(records), series);
}

void ChartPanel::DrawChannelChart(std::shared_ptr<const Records> records, const ChartSeries& series) {
  const bool bars = series.bars;
  ApplyStyleValue(bars);
  categories_ = series.count;
  if (const std::optional<std::int64_t> n = corvane::ui::LabelSpacing(series.count)) spacing_ = *n;
  bars_->SetBars(series.barData, series.blocks);
  line_->data()->set(series.lineData, true);
  bars_->setVisible(bars);
  line_->setVisible(!bars);
  valueSpan_ = SpanOf(series);
  records_ = std::move(records);
  FixMargins();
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

// With every category in view, every n-th carries a label, n as the drawing
// set it; zoomed in, the spacing is worked out the same way for the
// categories in view, so that about 40 labels stay readable.
void ChartPanel::LabelCategories() {
  ticker_->clear();
  shownSpacing_ = spacing_;
  if (!records_ || categories_ == 0) return;
  const QCPRange range = plot_->xAxis->range();
  const std::int64_t first = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(range.lower)));
  const std::int64_t last = std::min(categories_, static_cast<std::int64_t>(std::floor(range.upper)));
  std::int64_t from = 1;
  if (first > 1 || last < categories_) {
    shownSpacing_ = std::max<std::int64_t>(corvane::ui::LabelSpacing(std::max<std::int64_t>(last - first + 1, 0)).value_or(1), 1);
    from = 1 + (first - 1 + shownSpacing_ - 1) / shownSpacing_ * shownSpacing_;
  }
  for (std::int64_t i = from; i <= last; i += shownSpacing_)
    ticker_->addTick(static_cast<double>(i), CategoryLabel(records_->At(i).Utc(), i));
}

// The plot area keeps its size whether labels show or not: the bottom
// margin holds the widest label this drawing can have, standing upright,
// and the right margin keeps the last label clear of "B", which lies over
// the chart's lower right corner.
void ChartPanel::FixMargins() {
  const QFontMetrics metrics(plot_->xAxis->tickLabelFont());
  const int widest = std::max(metrics.horizontalAdvance(QStringLiteral("00:00")),
                              metrics.horizontalAdvance(QString::number(std::max<std::int64_t>(categories_, 1))));
  QCPAxis* x = plot_->xAxis;
  const int bottom = x->padding() + x->offset() + std::max(x->tickLengthOut(), x->subTickLengthOut()) +
                     x->tickLabelPadding() + widest + 2;
  const int barsLeft = barsCheck_->geometry().left() - plot_->geometry().left();
  const int right = plot_->width() - barsLeft + metrics.height() / 2 + 2;
  plot_->axisRect()->setAutoMargins(QCP::msLeft | QCP::msTop);
  plot_->axisRect()->setMargins(QMargins(0, 0, right, bottom));
}

// The line is redrawn once the window is idle again, so that a run of
// records shown in a row (a key held down) costs one redraw.
void ChartPanel::SetMarker(std::int64_t position) {
  marked_ = position;
  PlaceMarker();
  if (markerRedrawPending_) return;
  markerRedrawPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        markerRedrawPending_ = false;
        plot_->layer(kMarkerLayer)->replot();
      },
      Qt::QueuedConnection);
}

void ChartPanel::PlaceMarker() {
  const bool shown = marked_ >= 1 && marked_ <= categories_;
  marker_->setVisible(shown);
  if (!shown) return;
  marker_->point1->setCoords(static_cast<double>(marked_), 0);
  marker_->point2->setCoords(static_cast<double>(marked_), 1);
}

std::int64_t ChartPanel::RecordAt(QPoint point) const {
  if (!plot_->axisRect()->rect().contains(point)) return 0;
  const double key = std::round(plot_->xAxis->pixelToCoord(point.x()));
  return key >= 1 && key <= static_cast<double>(categories_) ? static_cast<std::int64_t>(key) : 0;
}

// A click, not the end of a drag, shows the record under the pointer.
void ChartPanel::OnMouseRelease(QPoint point, Qt::MouseButton button) {
  if (button != Qt::LeftButton || (point - pressedAt_).manhattanLength() >= QApplication::startDragDistance()) return;
  if (const std::int64_t position = RecordAt(point)) emit RecordClicked(position);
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
  PlaceMarker();
  const QCPRange shown = plot_->xAxis->range();
  plot_->xAxis->setRange(0.5, std::max<double>(static_cast<double>(categories_), 1) + 0.5);
  if (plot_->xAxis->range() == shown) LabelCategories();  // else the range's change did
  plot_->yAxis->setRange(valueSpan_.low, valueSpan_.high);
  plot_->replot();
}

}  // namespace corvane::ui
