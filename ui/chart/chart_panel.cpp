#include "chart/chart_panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QRubberBand>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>

#include "chart/category_axis.h"
#include "chart/column_bars.h"
#include "chart/time_ticker.h"
#include "series_statistics.h"
#include "window/window_fonts.h"
#include "window/window_layout.h"

namespace corvane::ui {

namespace {

const QColor kSeriesColour(36, 84, 160);
// The added channels, in the order they are added.
const QColor kOverlayColours[] = {QColor(214, 96, 20), QColor(30, 140, 60), QColor(150, 50, 170)};
// The lines of the plots below the first, in the order they are charted.
const QColor kLaneColours[] = {QColor(36, 84, 160), QColor(214, 96, 20), QColor(30, 140, 60), QColor(150, 50, 170)};
const QColor kMarkerColour(220, 30, 30);
constexpr int kGapBetweenPlots = 6;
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
  connect(plot_, &QCustomPlot::mouseDoubleClick, this, [this] {
    doubleClicked_ = true;
    if (clickShowedRecord_ && markedBeforeClick_ != 0 && markedBeforeClick_ != marked_)
      emit RecordClicked(markedBeforeClick_);
    clickShowedRecord_ = false;
    ResetView();
  });
  connect(plot_, &QCustomPlot::mousePress, this, &ChartPanel::OnMousePress);
  connect(plot_, &QCustomPlot::mouseMove, this, &ChartPanel::OnMouseMove);
  connect(plot_, &QCustomPlot::mouseRelease, this,
          [this](QMouseEvent* event) { OnMouseRelease(event->pos(), event->button()); });
  connect(plot_, &QCustomPlot::mouseWheel, this, &ChartPanel::OnWheel);
  rubberBand_ = new QRubberBand(QRubberBand::Rectangle, plot_);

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
  barsCheck_->setChecked(true);
  connect(barsCheck_, &QCheckBox::clicked, this, &ChartPanel::BarsClicked);

  // "T" stands right above "B", in the column right of the plot area that
  // the labels keep clear of, so the chart's look does not change.
  timeCheck_ = new QCheckBox("T", this);
  timeCheck_->setObjectName("TimeCheck");
  timeCheck_->setFont(DefaultFont());
  timeCheck_->setToolTip("Time axis: records at their time (UTC)");
  connect(timeCheck_, &QCheckBox::clicked, this, &ChartPanel::SetTimeAxis);
  timeTicker_.reset(new TimeTicker(plot_->xAxis));
  timeNote_ = new QCPItemText(plot_);
  timeNote_->setLayer(kMarkerLayer);
  timeNote_->position->setType(QCPItemPosition::ptAxisRectRatio);
  timeNote_->position->setCoords(0.01, 0.01);
  timeNote_->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
  timeNote_->setFont(DefaultFont());
  timeNote_->setColor(kMarkerColour);
  timeNote_->setVisible(false);

  // The legend stands in a row above its plot, not over the lines.
  plot_->axisRect()->insetLayout()->take(plot_->legend);
  plot_->legend->setVisible(false);
  marginGroup_ = new QCPMarginGroup(plot_);
  lanes_.push_back(MakeLane());

  limitLines_ = std::make_unique<ChartLimitLines>(*plot_);
  connect(plot_->yAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
          [this](const QCPRange& range) { limitLines_->Place(range.lower, range.upper); });

  readout_ = new ChartReadout(
      *plot_, *plot_->xAxis, [this] { return AreaOfPlots(); }, [this](double key) { return ReadoutAt(key); }, this);

  statistics_ = new ChartStatisticsLine(this);
  statistics_->setFont(DefaultFont());
  statistics_->hide();
  LayOut();
}

// The legends out of the chart's layout are the chart's to delete; the
// chart's own legend stays with the chart, which deletes it.
ChartPanel::~ChartPanel() {
  for (Lane& lane : lanes_) {
    if (lane.legendRow->layout()) continue;
    if (lane.legend == plot_->legend) lane.legendRow->take(lane.legend);
    delete lane.legendRow;
  }
}

// A plot's area, legend, value axes and marker. The first plot has the
// chart's own area and legend; the others follow its record axis.
ChartPanel::Lane ChartPanel::MakeLane() {
  Lane lane;
  const bool first = lanes_.empty();
  lane.rect = first ? plot_->axisRect() : new QCPAxisRect(plot_);
  lane.legend = first ? plot_->legend : new QCPLegend;
  lane.legend->setVisible(false);
  lane.legend->setFont(DefaultFont());
  lane.legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
  lane.legend->setWrap(static_cast<int>(kMostChannels));
  lane.legend->setBorderPen(Qt::NoPen);
  // A legend is at most as wide as its items, and would narrow its plot
  // standing alone in the plot's column: an empty element fills the rest.
  // The row joins the chart's layout for a moment to learn its chart,
  // which it hands to what it holds.
  lane.legendRow = new QCPLayoutGrid;
  QCPLayoutGrid* layout = plot_->plotLayout();
  layout->addElement(layout->rowCount(), 0, lane.legendRow);
  lane.legendRow->addElement(0, 0, lane.legend);
  lane.legendRow->addElement(0, 1, new QCPLayoutElement(plot_));
  lane.legendRow->setColumnStretchFactor(0, 0.001);
  layout->take(lane.legendRow);
  layout->simplify();
  lane.rect->setMarginGroup(QCP::msLeft | QCP::msRight, marginGroup_);
  lane.axes = std::make_unique<ValueAxes>(*lane.rect);
  if (first) {
    // The marker lives on a buffered layer of its own, so that moving it
    // redraws only the line, not a million bars.
    lane.marker = new QCPItemStraightLine(plot_);
    marker_ = lane.marker;
  } else {
    QCPAxis* records = lane.rect->axis(QCPAxis::atBottom);
    records->setTicker(timeAxis_ ? QSharedPointer<QCPAxisTicker>(timeTicker_) : QSharedPointer<QCPAxisTicker>(ticker_));
    records->setTickLabelRotation(timeAxis_ ? 0 : 90);
    records->setTickLabelFont(DefaultFont());
    records->setRange(plot_->xAxis->range());
    lane.rect->axis(QCPAxis::atLeft)->setTickLabelFont(DefaultFont());
    lane.rect->setRangeDrag(Qt::Horizontal);
    lane.rect->setRangeZoom(Qt::Horizontal);
    // The record axes move together, whichever plot is zoomed or dragged.
    connect(plot_->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), records,
            [records](const QCPRange& range) { records->setRange(range); });
    connect(records, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), plot_->xAxis,
            [this](const QCPRange& range) { plot_->xAxis->setRange(range); });
    lane.marker = new QCPItemStraightLine(plot_);
    lane.marker->setClipAxisRect(lane.rect);
    for (QCPItemPosition* end : {lane.marker->point1, lane.marker->point2}) {
      end->setAxes(records, lane.rect->axis(QCPAxis::atLeft));
      end->setAxisRect(lane.rect);
    }
  }
  lane.marker->setLayer(kMarkerLayer);
  lane.marker->setPen(QPen(kMarkerColour, 1));
  lane.marker->setSelectable(false);
  lane.marker->setAntialiased(false);
  for (QCPItemPosition* end : {lane.marker->point1, lane.marker->point2}) end->setTypeY(QCPItemPosition::ptAxisRectRatio);
  lane.marker->setVisible(false);
  return lane;
}

void ChartPanel::SetCaption(const QString& caption) { setTitle(caption); }
QString ChartPanel::Caption() const { return title(); }
bool ChartPanel::BarsChecked() const { return barsCheck_->isChecked(); }
QWidget* ChartPanel::BarsSwitch() const { return barsCheck_; }
QWidget* ChartPanel::TimeSwitch() const { return timeCheck_; }
bool ChartPanel::ShowsBars() const { return bars_->visible(); }
std::int64_t ChartPanel::CategoryCount() const { return categories_; }
QMap<double, QString> ChartPanel::TickLabels() const { return ticker_->ticks(); }

void ChartPanel::DrawChannelChart(std::shared_ptr<const Records> records, std::int64_t count, int channel) {
  count = std::clamp<std::int64_t>(count, 0, records->RecordCount());
  channel = std::clamp(channel, 0, kChannelSlots - 1);
  // The time axis draws its own points; the categories' would go unused.
  const ChartSeries series = timeAxis_ ? ChartSeries{channel, count, BarsChecked(), {}, {}, {}}
                                       : MakeChartSeries(*records, count, channel, BarsChecked());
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
  // Another channel drawn drops the added ones; the same one redrawn (after
  // "B" or a decode's end) keeps them.
  if (series.channel != channel_) {
    lanes_[0].channels.clear();
    // The other plots keep their points; those of dropped channels go.
    std::erase_if(overlayPoints_, [this](const OverlayPoints& kept) {
      return std::none_of(lanes_.begin(), lanes_.end(), [&kept](const Lane& lane) {
        return std::find(lane.channels.begin(), lane.channels.end(), kept.channel) != lane.channels.end();
      });
    });
  }
  channel_ = series.channel;
  limitLines_->Show(channel_);
  records_ = std::move(records);
  if (timeAxis_) DrawTimeSeries();
  DrawOverlays();
  LayOut();
  ResetView();
}

// Bars stand on zero, which stays in view; a line gets a margin both ways.
ValueSpan ChartPanel::SpanOf(const ChartSeries& series) {
  const double low = series.bars ? std::min(series.low, 0.0) : series.low;
  const double high = series.bars ? std::max(series.high, 0.0) : series.high;
  if (!(low <= high)) return {0, 1};
  const double margin = high > low ? (high - low) * 0.05 : std::max(std::abs(high) * 0.05, 1.0);
  return {low - (low < 0 || !series.bars ? margin : 0), high + (high > 0 || !series.bars ? margin : 0)};
}

// With every category in view, every n-th carries a label, n as the drawing
// set it; zoomed in, the spacing is worked out the same way for the
// categories in view, so that about 40 labels stay readable.
void ChartPanel::LabelCategories() {
  UpdateStatistics();
  if (timeAxis_) return;  // the time ticker labels its own ticks
  ticker_->clear();
  longestLabel_.clear();
  shownSpacing_ = spacing_;
  if (!records_ || categories_ == 0) return;
  const QCPRange range = plot_->xAxis->range();
  const std::int64_t first = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(range.lower)));
  const std::int64_t last = std::min(categories_, static_cast<std::int64_t>(std::floor(range.upper)));
  std::int64_t from = 1;
  const bool allInView = first == 1 && last == categories_;
  if (!allInView) {
    shownSpacing_ = std::max<std::int64_t>(corvane::ui::LabelSpacing(std::max<std::int64_t>(last - first + 1, 0)).value_or(1), 1);
    from = 1 + (first - 1 + shownSpacing_ - 1) / shownSpacing_ * shownSpacing_;
  }
  std::vector<LabelledRecord> labelled;
  for (std::int64_t i = from; i <= last; i += shownSpacing_) labelled.push_back({i, records_->At(i).Utc()});
  const QStringList labels = RecordAxisLabels(labelled, allInView);
  for (qsizetype k = 0; k < labels.size(); ++k) {
    ticker_->addTick(static_cast<double>(labelled[static_cast<std::size_t>(k)].position), labels[k]);
    if (labels[k].size() > longestLabel_.size()) longestLabel_ = labels[k];
  }
  FixMargins();  // seconds and dates make labels longer
}

// The nearest record to `key`, on either axis.
std::optional<ReadoutPoint> ChartPanel::ReadoutAt(double key) const {
  if (!records_ || categories_ == 0) return std::nullopt;
  std::int64_t position = std::clamp<std::int64_t>(std::llround(key), 1, categories_);
  double at = static_cast<double>(position);
  if (timeAxis_) {
    position = placement_ ? NearestRecord(*placement_, key) : 0;
    if (position == 0) return std::nullopt;
    at = placement_->keyOf[static_cast<std::size_t>(position - 1)];
  }
  return ReadoutPoint{at, RecordReadoutText(*records_, position, ChannelsOfAllPlots(), QLocale().decimalPoint())};
}

// The plots from the top of the first to the bottom of the lowest, the gaps
// and legends between them included.
QRect ChartPanel::AreaOfPlots() const {
  QRect area;
  for (const Lane& lane : lanes_) area |= lane.rect->rect();
  return area;
}

// The plot area keeps its size whether labels show or not: the bottom
// margin holds the widest hours-and-minutes or record label this drawing
// can have, standing upright; labels that gain seconds or a date in view
// take what more they need. The right margin keeps the last label clear of
// "B", which lies over the chart's lower right corner (the time ticker
// leaves out a flat label that would reach further). Only the lowest plot
// carries the labels; the plots share their left and right margins, so that
// their record axes line up.
void ChartPanel::FixMargins() {
  const QFontMetrics metrics(plot_->xAxis->tickLabelFont());
  const int widest = timeAxis_ ? metrics.height() : std::max({metrics.horizontalAdvance(QStringLiteral("00:00")),
                              metrics.horizontalAdvance(QString::number(std::max<std::int64_t>(categories_, 1))),
                              metrics.horizontalAdvance(longestLabel_)});
  QCPAxis* x = plot_->xAxis;
  const int bottom = x->padding() + x->offset() + std::max(x->tickLengthOut(), x->subTickLengthOut()) +
                     x->tickLabelPadding() + widest + 2;
  const int barsLeft = barsCheck_->geometry().left() - plot_->geometry().left();
  const int right = plot_->width() - barsLeft + metrics.height() / 2 + 2;
  // A value axis on the right takes what its labels need, at least that much.
  const bool rightAxis =
      std::any_of(lanes_.begin(), lanes_.end(), [](const Lane& lane) { return lane.axes->Count() > 1; });
  for (std::size_t i = 0; i < lanes_.size(); ++i) {
    QCPAxisRect* rect = lanes_[i].rect;
    const bool lowest = i + 1 == lanes_.size();
    rect->axis(QCPAxis::atBottom)->setTickLabels(lowest);
    rect->setAutoMargins(rightAxis ? QCP::msLeft | QCP::msTop | QCP::msRight : QCP::msLeft | QCP::msTop);
    rect->setMinimumMargins(QMargins(0, 0, rightAxis ? right : 0, 0));
    rect->setMargins(QMargins(0, 0, right, lowest ? bottom : kGapBetweenPlots));
  }
}

// At the frame's first size the children stand where they always did; a
// larger frame gives the plot the gain, and "B" and "T" keep to the lower
// right corner. The statistics take the bottom left of "B", the plot gives
// up that much of its height.
void ChartPanel::LayOut() {
  const QSize grown = size() - PxRect(kChartFrame).size();
  QRect bars = InFrame(kBarsCheckInFrame);
  // Where the style draws a wider box than the first layout allowed, the
  // box grows to the left so that "B" stays readable.
  bars.setLeft(bars.right() + 1 - std::max(bars.width(), barsCheck_->sizeHint().width()));
  bars.translate(grown.width(), grown.height());
  barsCheck_->setGeometry(bars);
  timeCheck_->setGeometry(bars.translated(0, -bars.height() - 2));
  QRect plotPlace = InFrame(kChartInFrame).adjusted(0, 0, grown.width(), grown.height());
  if (statisticsShown_) {
    std::size_t rows = 0;
    for (int i = 0; i < PlotCount(); ++i) rows += PlotChannels(i).size();
    const int height = statistics_->HeightFor(static_cast<int>(std::clamp<std::size_t>(rows, 1, kMostChannels)));
    plotPlace.setHeight(plotPlace.height() - height);
    statistics_->setGeometry(plotPlace.left() + 2, plotPlace.bottom() + 1, bars.left() - plotPlace.left() - 4, height);
  }
  plot_->setGeometry(plotPlace);
  FixMargins();
}

void ChartPanel::resizeEvent(QResizeEvent* event) {
  QGroupBox::resizeEvent(event);
  LayOut();
  // A new caption sends the frame its own size again: the chart drawn with
  // it still fits, and a queued redraw would draw all of it a second time.
  if (event->size() != event->oldSize()) plot_->replot(QCustomPlot::rpQueuedReplot);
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
  double key = static_cast<double>(marked_);
  if (timeAxis_ && placement_ && marked_ >= 1 && marked_ <= static_cast<std::int64_t>(placement_->keyOf.size()))
    key = placement_->keyOf[static_cast<std::size_t>(marked_ - 1)];
  const bool shown = marked_ >= 1 && marked_ <= categories_ && std::isfinite(key);
  for (const Lane& lane : lanes_) {
    lane.marker->setVisible(shown);
    if (!shown) continue;
    lane.marker->point1->setCoords(key, 0);
    lane.marker->point2->setCoords(key, 1);
  }
}

int ChartPanel::PlotAt(QPoint point) const {
  for (std::size_t i = 0; i < lanes_.size(); ++i)
    if (lanes_[i].rect->rect().contains(point)) return static_cast<int>(i);
  return -1;
}

std::int64_t ChartPanel::RecordAt(QPoint point) const {
  if (PlotAt(point) < 0) return 0;
  if (timeAxis_) return placement_ ? NearestRecord(*placement_, plot_->xAxis->pixelToCoord(point.x())) : 0;
  const double key = std::round(plot_->xAxis->pixelToCoord(point.x()));
  return key >= 1 && key <= static_cast<double>(categories_) ? static_cast<std::int64_t>(key) : 0;
}

// The right button, or the left one with Shift, draws a rubber band; the
// left one alone drags the record axis.
void ChartPanel::OnMousePress(QMouseEvent* event) {
  pressedAt_ = event->pos();
  clickShowedRecord_ = false;
  if (const int plot = PlotAt(event->pos()); plot >= 0) current_ = plot;
  const bool shifted = event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::ShiftModifier);
  if (event->button() != Qt::RightButton && !shifted) return;
  banding_ = true;
  bandOrigin_ = event->pos();
  bandPlot_ = PlotAt(event->pos());
  plot_->setInteraction(QCP::iRangeDrag, false);
}

void ChartPanel::OnMouseMove(QMouseEvent* event) {
  if (!banding_ || (event->pos() - bandOrigin_).manhattanLength() < QApplication::startDragDistance()) return;
  rubberBand_->setGeometry(QRect(bandOrigin_, event->pos()).normalized());
  rubberBand_->show();
}

// The rectangle's records come into view on every plot, its values on the
// plot it began in.
void ChartPanel::FinishRubberBand(QPoint point) {
  rubberBand_->hide();
  if (bandPlot_ < 0) return;
  const Lane& lane = lanes_[static_cast<std::size_t>(bandPlot_)];
  const QRect band = QRect(bandOrigin_, point).normalized().intersected(lane.rect->rect());
  if (band.width() < 2 || band.height() < 2) return;
  // Every range is read off the plot as it stands before any is set: a new
  // record range relabels the axis, which may change the plot's margins.
  QCPAxis* records = lane.rect->axis(QCPAxis::atBottom);
  const QCPRange recordRange(records->pixelToCoord(band.left()), records->pixelToCoord(band.right()));
  std::vector<std::pair<QCPAxis*, QCPRange>> valueRanges;
  for (QCPAxis* axis : lane.axes->InUse())
    valueRanges.emplace_back(axis, QCPRange(axis->pixelToCoord(band.bottom()), axis->pixelToCoord(band.top())));
  records->setRange(recordRange);
  for (const auto& [axis, range] : valueRanges) axis->setRange(range);
  plot_->replot();
}

// A click, not the end of a drag, shows the record under the pointer; the
// right button without dragging asks for the chart's menu.
void ChartPanel::OnMouseRelease(QPoint point, Qt::MouseButton button) {
  const bool dragged = (point - pressedAt_).manhattanLength() >= QApplication::startDragDistance();
  if (banding_) {
    banding_ = false;
    plot_->setInteraction(QCP::iRangeDrag, true);
    if (dragged) FinishRubberBand(point);
    rubberBand_->hide();
    if (!dragged && button == Qt::RightButton) emit ContextMenuRequested(point, PlotAt(point));
    return;
  }
  if (doubleClicked_) {  // the release of a double click's second press
    doubleClicked_ = false;
    return;
  }
  if (button != Qt::LeftButton || dragged) return;
  if (const std::int64_t position = RecordAt(point)) {
    markedBeforeClick_ = marked_;
    clickShowedRecord_ = true;
    emit RecordClicked(position);
  }
}

// The wheel zooms the record axis; with Ctrl, the value axes of the plot
// under the pointer instead.
void ChartPanel::OnWheel(QWheelEvent* event) {
  const bool values = event->modifiers().testFlag(Qt::ControlModifier);
  for (const Lane& lane : lanes_) lane.rect->setRangeZoom(values ? Qt::Orientations() : Qt::Horizontal);
  if (!values) return;
  const double steps = event->angleDelta().y() / 120.0;
  ZoomValues(event->position().toPoint(), std::pow(plot_->axisRect()->rangeZoomFactor(Qt::Vertical), steps));
}

void ChartPanel::ZoomValues(QPoint point, double factor) {
  const int plot = PlotAt(point);
  if (plot < 0 || !(factor > 0)) return;
  for (QCPAxis* axis : lanes_[static_cast<std::size_t>(plot)].axes->InUse())
    axis->scaleRange(factor, axis->pixelToCoord(point.y()));
  plot_->replot();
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
  if (timeAxis_ && placement_ && !placement_->keys.empty()) {
    const double first = placement_->keys.front();
    const double last = placement_->keys.back();
    const double margin = std::max((last - first) * 0.01, 1.0);
    plot_->xAxis->setRange(first - margin, last + margin);
  } else {
    plot_->xAxis->setRange(0.5, std::max<double>(static_cast<double>(categories_), 1) + 0.5);
  }
  if (plot_->xAxis->range() == shown) LabelCategories();  // else the range's change did
  ApplyValueRanges();
  plot_->replot();
}

void ChartPanel::SetLimits(std::shared_ptr<const LimitSet> limits) {
  limitLines_->SetLimits(std::move(limits));
  limitLines_->Show(channel_);
  ApplyValueRanges();
  plot_->replot();
}

void ChartPanel::ApplyValueRanges() {
  for (Lane& lane : lanes_) ApplyLaneRanges(lane);
}

// Each axis shows all values charted on it. On the first plot the drawn
// channel's axis also shows its bars' base and the limits near its values.
void ChartPanel::ApplyLaneRanges(Lane& lane) {
  for (std::size_t i = 0; i < std::max<std::size_t>(lane.axes->Count(), 1); ++i) {
    ValueSpan span = i < lane.axes->Count() ? lane.axes->SpanAt(i).Padded() : ValueSpan{0, 1};
    if (&lane == &lanes_.front() && i == 0) {
      const ValueSpan added = lane.axes->Count() > 0 ? lane.axes->SpanAt(0) : ValueSpan{};
      span = valueSpan_;
      if (!added.Empty()) span.Take(added.Padded().low, added.Padded().high);
      limitLines_->Widen(span.low, span.high);
    }
    lane.axes->At(i)->setRange(span.low, span.high);
    if (&lane == &lanes_.front() && i == 0) limitLines_->Place(span.low, span.high);
  }
}

// The values of the records in view, on every value axis; bars keep their base.
void ChartPanel::FitValuesToView() {
  if (!records_ || channel_ < 0) return;
  const std::vector<PositionRange> runs = ShownRuns();
  for (std::size_t plot = 0; plot < lanes_.size(); ++plot) {
    Lane& lane = lanes_[plot];
    std::vector<ValueSpan> spans(lane.axes->Count());
    const auto take = [&](int channel, bool bars) {
      const std::size_t place = lane.axes->Place(ChannelUnit(channel));
      if (place >= spans.size()) return;
      const SeriesStatistics s = ChannelStatistics(*records_, channel, runs);
      if (s.count > 0) spans[place].Take(s.minimum, s.maximum);
      if (bars) spans[place].Take(0, 0);
    };
    if (plot == 0) take(channel_, ShowsBars());
    for (const int channel : lane.channels) take(channel, false);
    for (std::size_t i = 0; i < spans.size(); ++i) {
      if (spans[i].Empty()) continue;
      const ValueSpan padded = spans[i].Padded();
      lane.axes->At(i)->setRange(padded.low, padded.high);
    }
  }
  plot_->replot();
}

// The table under the plots; the plots give up that much of their height.
void ChartPanel::SetStatisticsShown(bool shown) {
  if (shown == statisticsShown_) return;
  statisticsShown_ = shown;
  statistics_->setVisible(shown);
  UpdateStatistics();
  LayOut();
  plot_->replot();
}

std::vector<int> ChartPanel::ChartedChannels() const {
  if (channel_ < 0) return {};
  std::vector<int> channels{channel_};
  channels.insert(channels.end(), lanes_[0].channels.begin(), lanes_[0].channels.end());
  return channels;
}

std::vector<int> ChartPanel::ChannelsOfAllPlots() const {
  std::vector<int> channels;
  for (int plot = 0; plot < PlotCount(); ++plot)
    for (const int channel : PlotChannels(plot))
      if (std::find(channels.begin(), channels.end(), channel) == channels.end()) channels.push_back(channel);
  return channels;
}

std::vector<PositionRange> ChartPanel::ShownRuns() const {
  if (!records_ || categories_ == 0) return {};
  const QCPRange range = plot_->xAxis->range();
  if (timeAxis_) return placement_ ? RunsInTime(*placement_, range.lower, range.upper) : std::vector<PositionRange>{};
  const std::int64_t first = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(range.lower)));
  const std::int64_t last = std::min(categories_, static_cast<std::int64_t>(std::floor(range.upper)));
  if (last < first) return {};
  return {{first, last}};
}

void ChartPanel::UpdateStatistics() {
  if (!statisticsShown_) return;
  if (!records_ || channel_ < 0) {
    statistics_->Clear();
    return;
  }
  statistics_->Update(*records_, ChannelsOfAllPlots(), ShownRuns());
}

bool ChartPanel::AddChannel(int channel) { return AddChannel(0, channel); }

bool ChartPanel::AddChannel(int index, int channel) {
  if (!records_ || channel_ < 0 || channel < 0 || channel >= kChannelSlots || index < 0 || index >= PlotCount())
    return false;
  const std::vector<int> charted = PlotChannels(index);
  if (charted.size() >= kMostChannels || std::find(charted.begin(), charted.end(), channel) != charted.end())
    return false;
  lanes_[static_cast<std::size_t>(index)].channels.push_back(channel);
  RedrawLanes();
  return true;
}

bool ChartPanel::SetPlotChannel(int index, int channel) {
  if (!records_ || channel_ < 0 || channel < 0 || channel >= kChannelSlots || index < 1 || index >= PlotCount())
    return false;
  lanes_[static_cast<std::size_t>(index)].channels = {channel};
  RedrawLanes();
  return true;
}

std::vector<int> ChartPanel::PlotChannels(int index) const {
  if (index == 0) return ChartedChannels();
  if (index < 0 || index >= PlotCount()) return {};
  return lanes_[static_cast<std::size_t>(index)].channels;
}

QCPAxisRect* ChartPanel::PlotArea(int index) const {
  return index >= 0 && index < PlotCount() ? lanes_[static_cast<std::size_t>(index)].rect : nullptr;
}

bool ChartPanel::AddPlot() {
  if (PlotCount() >= kMostPlots) return false;
  lanes_.push_back(MakeLane());
  current_ = PlotCount() - 1;
  StackLanes();
  RedrawLanes();
  return true;
}

bool ChartPanel::RemovePlot(int index) {
  if (index < 1 || index >= PlotCount()) return false;
  Lane& lane = lanes_[static_cast<std::size_t>(index)];
  for (QCPGraph* graph : lane.graphs) plot_->removeGraph(graph);
  plot_->removeItem(lane.marker);
  if (lane.legendRow->layout())
    plot_->plotLayout()->remove(lane.legendRow);
  else
    delete lane.legendRow;
  plot_->plotLayout()->remove(lane.rect);
  lanes_.erase(lanes_.begin() + index);
  current_ = std::min(current_, PlotCount() - 1);
  StackLanes();
  RedrawLanes();
  return true;
}

void ChartPanel::SetCurrentPlot(int index) { current_ = std::clamp(index, 0, PlotCount() - 1); }

// After the plots or their channels changed: lines, axes, margins and view.
void ChartPanel::RedrawLanes() {
  DrawOverlays();
  LayOut();
  ApplyValueRanges();
  PlaceMarker();
  UpdateStatistics();
  plot_->replot();
  emit PlotsChanged();
}

// The plots top to bottom in the chart's layout, each under its legend
// while it has one.
void ChartPanel::StackLanes() {
  QCPLayoutGrid* layout = plot_->plotLayout();
  for (const Lane& lane : lanes_) {
    if (lane.legendRow->layout() == layout) layout->take(lane.legendRow);
    if (lane.rect->layout() == layout) layout->take(lane.rect);
  }
  layout->simplify();
  int row = 0;
  for (const Lane& lane : lanes_) {
    if (lane.legend->visible()) {
      layout->addElement(row, 0, lane.legendRow);
      layout->setRowStretchFactor(row++, 0.001);
    }
    layout->addElement(row, 0, lane.rect);
    layout->setRowStretchFactor(row++, 1);
  }
  layout->setRowSpacing(0);
}

namespace {

QString Latin1(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

QString ChannelLabel(int channel) {
  const Channel& c = ChannelTable[static_cast<std::size_t>(channel)];
  QString label = Latin1(c.name);
  if (!c.unit.empty()) label += QString(" [%1]").arg(Latin1(c.unit));
  return label;
}

}  // namespace

QString ChartPanel::ChannelUnit(int channel) { return Latin1(ChannelTable[static_cast<std::size_t>(channel)].unit); }

// Every plot's lines, the first plot's beside its drawn channel.
void ChartPanel::DrawOverlays() {
  std::size_t colour = 0;
  for (Lane& lane : lanes_) {
    DrawLane(lane, colour);
    colour += lane.channels.size();
  }
  // A legend takes its items once in the chart's layout.
  bool legendsChanged = false;
  for (Lane& lane : lanes_) {
    legendsChanged = legendsChanged || lane.legend->visible() != LegendShown(lane);
    lane.legend->setVisible(LegendShown(lane));
  }
  if (legendsChanged) StackLanes();
  for (Lane& lane : lanes_) UpdateLegend(lane);
}

// The lines of a plot's channels, each on the value axis of its unit; the
// first plot's drawn channel holds the first axis.
void ChartPanel::DrawLane(Lane& lane, std::size_t colourFrom) {
  for (QCPGraph* graph : lane.graphs) plot_->removeGraph(graph);
  lane.graphs.clear();
  lane.axes->Clear();
  const bool first = &lane == &lanes_.front();
  if (first && channel_ >= 0) lane.axes->Place(ChannelUnit(channel_));
  QCPAxis* records = lane.rect->axis(QCPAxis::atBottom);
  for (std::size_t i = 0; i < lane.channels.size() && records_; ++i) {
    const int channel = lane.channels[i];
    const std::size_t place = lane.axes->Place(ChannelUnit(channel));
    QCPGraph* graph = plot_->addGraph(records, lane.axes->At(place));
    const QColor colour = first ? kOverlayColours[i % std::size(kOverlayColours)]
                                : kLaneColours[(colourFrom + i) % std::size(kLaneColours)];
    graph->setPen(QPen(colour, 1));
    graph->setName(ChannelLabel(channel));
    const OverlayPoints& points = PointsOf(channel);
    graph->setData(points.points);
    lane.axes->SpanAt(place).Take(points.low, points.high);
    lane.graphs.push_back(graph);
  }
  lane.axes->Finish();
}

// The points of an added channel, worked out when the records or the axis
// changed since they were last drawn.
const ChartPanel::OverlayPoints& ChartPanel::PointsOf(int channel) {
  if (overlayStore_ != records_ || overlayCount_ != categories_) {
    overlayPoints_.clear();
    overlayStore_ = records_;
    overlayCount_ = categories_;
  }
  const bool time = timeAxis_ && placement_;
  for (const OverlayPoints& kept : overlayPoints_)
    if (kept.channel == channel && kept.time == time) return kept;
  OverlayPoints made{channel, time, QSharedPointer<QCPGraphDataContainer>::create(), 0, 0};
  if (time) {
    made.points->set(TimeGraphData(*records_, *placement_, channel, made.low, made.high), true);
  } else {
    const ChartSeries series = MakeChartSeries(*records_, categories_, channel, false);
    made.points->set(series.lineData, true);
    made.low = series.low;
    made.high = series.high;
  }
  overlayPoints_.push_back(std::move(made));
  return overlayPoints_.back();
}

// The legend names every channel of the first plot once it charts more
// than one (the caption names the drawn one), and those of the other plots.
bool ChartPanel::LegendShown(const Lane& lane) const {
  return &lane == &lanes_.front() ? lane.channels.size() + (channel_ >= 0 ? 1 : 0) > 1 : !lane.channels.empty();
}

void ChartPanel::UpdateLegend(Lane& lane) {
  lane.legend->clearItems();
  if (!lane.legend->visible()) return;
  const bool first = &lane == &lanes_.front();
  if (first) {
    QCPAbstractPlottable* main = bars_->visible() ? static_cast<QCPAbstractPlottable*>(bars_) : line_;
    main->setName(ChannelLabel(channel_));
    main->addToLegend(lane.legend);
  }
  for (QCPGraph* graph : lane.graphs) graph->addToLegend(lane.legend);
}

void ChartPanel::SetTimeAxis(bool on) {
  timeCheck_->setChecked(on);
  if (on == timeAxis_) return;
  timeAxis_ = on;
  for (const Lane& lane : lanes_) {
    QCPAxis* records = lane.rect->axis(QCPAxis::atBottom);
    records->setTicker(on ? QSharedPointer<QCPAxisTicker>(timeTicker_) : QSharedPointer<QCPAxisTicker>(ticker_));
    records->setTickLabelRotation(on ? 0 : 90);
  }
  // Bars stand one per record; on the time axis the records are points.
  barsCheck_->setEnabled(!on);
  barsCheck_->setToolTip(on ? QStringLiteral("Bars need the record axis") : QString());
  if (!on) {
    line_->setScatterStyle(QCPScatterStyle());
    timeNote_->setVisible(false);
  }
  if (records_ && channel_ >= 0) {
    DrawChannelChart(records_, categories_, channel_);
  } else {
    FixMargins();
    ResetView();
  }
  emit TimeAxisChanged(on);
}

// Points at the records' times; a record alone between two gaps would draw
// no line, so small series get a dot at every record.
void ChartPanel::DrawTimeSeries() {
  if (!placement_ || placedStore_ != records_ || placedCount_ != categories_) {
    placement_ = std::make_shared<TimePlacement>(PlaceInTime(*records_, categories_));
    placedStore_ = records_;
    placedCount_ = categories_;
  }
  double low = 0;
  double high = 0;
  line_->data()->set(TimeGraphData(*records_, *placement_, channel_, low, high), true);
  bars_->setVisible(false);
  line_->setVisible(true);
  line_->setPen(QPen(kSeriesColour, 1));
  constexpr std::size_t kMostDots = 20000;
  line_->setScatterStyle(placement_->keys.size() <= kMostDots ? QCPScatterStyle(QCPScatterStyle::ssDisc, 3)
                                                                : QCPScatterStyle());
  ChartSeries span;
  span.bars = false;
  span.low = low;
  span.high = high;
  valueSpan_ = SpanOf(span);
  timeNote_->setText(TimeNote());
  timeNote_->setVisible(!timeNote_->text().isEmpty());
}

std::int64_t ChartPanel::LeftOutOfTime() const { return timeAxis_ && placement_ ? placement_->leftOut : 0; }

QString ChartPanel::TimeNote() const {
  if (!timeAxis_ || !placement_ || categories_ == 0) return {};
  if (placement_->keys.empty()) return QString("No record has a readable time stamp");
  if (placement_->leftOut == 0) return {};
  return placement_->leftOut == 1 ? QString("1 record without a time stamp left out")
                                  : QString("%1 records without a time stamp left out").arg(placement_->leftOut);
}

}  // namespace corvane::ui
