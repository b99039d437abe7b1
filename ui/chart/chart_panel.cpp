#include "chart/chart_panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <limits>

#include "chart/category_axis.h"
#include "chart/column_bars.h"
#include "chart/time_ticker.h"
#include "window/window_fonts.h"
#include "window/window_layout.h"

namespace corvane::ui {

namespace {

const QColor kSeriesColour(36, 84, 160);
// The added channels, in the order they are added.
const QColor kOverlayColours[] = {QColor(214, 96, 20), QColor(30, 140, 60), QColor(150, 50, 170)};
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

  // "T" stands right above "B", in the column right of the plot area that
  // the labels keep clear of, so the chart's look does not change.
  timeCheck_ = new QCheckBox("T", this);
  timeCheck_->setObjectName("TimeCheck");
  timeCheck_->setFont(DefaultFont());
  timeCheck_->setToolTip("Time axis: records at their time (UTC)");
  timeCheck_->setGeometry(place.translated(0, -place.height() - 2));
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

  // The marker lives on a buffered layer of its own, so that moving it
  // redraws only the line, not a million bars.
  marker_ = new QCPItemStraightLine(plot_);
  marker_->setLayer(kMarkerLayer);
  marker_->setPen(QPen(kMarkerColour, 1));
  marker_->setSelectable(false);
  marker_->setAntialiased(false);
  for (QCPItemPosition* end : {marker_->point1, marker_->point2}) end->setTypeY(QCPItemPosition::ptAxisRectRatio);
  marker_->setVisible(false);

  limitLines_ = std::make_unique<ChartLimitLines>(*plot_);

  readout_ = new ChartReadout(*plot_, *plot_->axisRect(), [this](double key) { return ReadoutAt(key); }, this);
  plot_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(plot_, &QWidget::customContextMenuRequested, this, &ChartPanel::ShowContextMenu);

  statistics_ = new ChartStatisticsLine(this);
  statistics_->setFont(DefaultFont());
  statistics_->hide();
  FixMargins();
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
    overlays_.clear();
    overlayPoints_.clear();
  }
  channel_ = series.channel;
  limitLines_->Show(channel_);
  records_ = std::move(records);
  if (timeAxis_) DrawTimeSeries();
  DrawOverlays();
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
  return ReadoutPoint{at, RecordReadoutText(*records_, position, ChartedChannels(), QLocale().decimalPoint())};
}

void ChartPanel::ShowContextMenu(QPoint point) {
  QMenu menu(plot_);
  readout_->AddActions(menu, point);
  menu.exec(plot_->mapToGlobal(point));
}

// The plot area keeps its size whether labels show or not: the bottom
// margin holds the widest hours-and-minutes or record label this drawing
// can have, standing upright; labels that gain seconds or a date in view
// take what more they need. The right margin keeps the last label clear of
// "B", which lies over the chart's lower right corner (the time ticker
// leaves out a flat label that would reach further).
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
  // A second value axis takes what its labels need, at least that much.
  plot_->axisRect()->setAutoMargins(secondAxis_ ? QCP::msLeft | QCP::msTop | QCP::msRight : QCP::msLeft | QCP::msTop);
  plot_->axisRect()->setMinimumMargins(QMargins(0, 0, secondAxis_ ? right : 0, 0));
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
  double key = static_cast<double>(marked_);
  if (timeAxis_ && placement_ && marked_ >= 1 && marked_ <= static_cast<std::int64_t>(placement_->keyOf.size()))
    key = placement_->keyOf[static_cast<std::size_t>(marked_ - 1)];
  const bool shown = marked_ >= 1 && marked_ <= categories_ && std::isfinite(key);
  marker_->setVisible(shown);
  if (!shown) return;
  marker_->point1->setCoords(key, 0);
  marker_->point2->setCoords(key, 1);
}

std::int64_t ChartPanel::RecordAt(QPoint point) const {
  if (!plot_->axisRect()->rect().contains(point)) return 0;
  if (timeAxis_) return placement_ ? NearestRecord(*placement_, plot_->xAxis->pixelToCoord(point.x())) : 0;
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
  ValueSpan main = valueSpan_;
  if (overlaySpan_.low <= overlaySpan_.high) {
    main.low = std::min(main.low, overlaySpan_.low);
    main.high = std::max(main.high, overlaySpan_.high);
  }
  limitLines_->Widen(main.low, main.high);
  plot_->yAxis->setRange(main.low, main.high);
  plot_->yAxis2->setRange(secondSpan_.low, secondSpan_.high);
}

// The line takes the bottom of the frame left of "B"; the plot gives up
// that much of its height.
void ChartPanel::SetStatisticsShown(bool shown) {
  if (shown == statisticsShown_) return;
  statisticsShown_ = shown;
  const int lineHeight = QFontMetrics(statistics_->font()).height() + 2;
  QRect plotPlace = InFrame(kChartInFrame);
  if (shown) plotPlace.setHeight(plotPlace.height() - lineHeight);
  plot_->setGeometry(plotPlace);
  statistics_->setGeometry(plotPlace.left() + 2, plotPlace.bottom() + 1,
                           barsCheck_->geometry().left() - plotPlace.left() - 4, lineHeight);
  statistics_->setVisible(shown);
  FixMargins();
  UpdateStatistics();
  plot_->replot();
}

std::vector<int> ChartPanel::ChartedChannels() const {
  if (channel_ < 0) return {};
  std::vector<int> channels{channel_};
  channels.insert(channels.end(), overlays_.begin(), overlays_.end());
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
  statistics_->Update(*records_, ChartedChannels(), ShownRuns());
}

bool ChartPanel::AddChannel(int channel) {
  if (!records_ || channel_ < 0 || channel < 0 || channel >= kChannelSlots) return false;
  const std::vector<int> charted = ChartedChannels();
  if (charted.size() >= kMostChannels || std::find(charted.begin(), charted.end(), channel) != charted.end())
    return false;
  overlays_.push_back(channel);
  DrawOverlays();
  FixMargins();
  ApplyValueRanges();
  UpdateStatistics();
  plot_->replot();
  return true;
}

namespace {

QString ChannelLabel(int channel) {
  const Channel& c = ChannelTable[static_cast<std::size_t>(channel)];
  QString label = QString::fromLatin1(c.name.data(), static_cast<qsizetype>(c.name.size()));
  if (!c.unit.empty()) label += QString(" [%1]").arg(QString::fromLatin1(c.unit.data(), static_cast<qsizetype>(c.unit.size())));
  return label;
}

void Widen(double& low, double& high, double fromLow, double fromHigh) {
  if (!(fromLow <= fromHigh)) return;
  low = std::min(low, fromLow);
  high = std::max(high, fromHigh);
}

}  // namespace

// The added channels are lines; those with the first channel's unit share
// its axis, the others go on the second axis on the right.
void ChartPanel::DrawOverlays() {
  for (QCPGraph* graph : overlayGraphs_) plot_->removeGraph(graph);
  overlayGraphs_.clear();
  double low[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  double high[2] = {-low[0], -low[1]};
  const std::string_view mainUnit = ChannelTable[static_cast<std::size_t>(channel_)].unit;
  QStringList secondUnits;
  for (std::size_t i = 0; i < overlays_.size() && records_; ++i) {
    const int channel = overlays_[i];
    const std::string_view unit = ChannelTable[static_cast<std::size_t>(channel)].unit;
    const bool second = unit != mainUnit;
    QCPGraph* graph = plot_->addGraph(plot_->xAxis, second ? plot_->yAxis2 : plot_->yAxis);
    graph->setPen(QPen(kOverlayColours[i % std::size(kOverlayColours)], 1));
    graph->setName(ChannelLabel(channel));
    const OverlayPoints& points = PointsOf(channel);
    graph->setData(points.points);
    Widen(low[second], high[second], points.low, points.high);
    if (second && !secondUnits.contains(QString::fromLatin1(unit.data(), static_cast<qsizetype>(unit.size()))))
      secondUnits << QString::fromLatin1(unit.data(), static_cast<qsizetype>(unit.size()));
    overlayGraphs_.push_back(graph);
  }
  const auto padded = [](double l, double h) -> ValueSpan {
    if (!(l <= h)) return {1, 0};
    const double margin = h > l ? (h - l) * 0.05 : std::max(std::abs(h) * 0.05, 1.0);
    return {l - margin, h + margin};
  };
  overlaySpan_ = padded(low[0], high[0]);
  secondSpan_ = padded(low[1], high[1]);
  if (!(secondSpan_.low <= secondSpan_.high)) secondSpan_ = {0, 1};
  secondAxis_ = !secondUnits.isEmpty();
  plot_->yAxis2->setVisible(secondAxis_);
  plot_->yAxis2->setTickLabelFont(DefaultFont());
  plot_->yAxis2->setLabel(secondUnits.join(", "));
  const bool overlaid = !overlays_.empty();
  plot_->yAxis->setLabel(overlaid && secondAxis_ ? QString::fromLatin1(mainUnit.data(), static_cast<qsizetype>(mainUnit.size())) : QString());
  UpdateLegend();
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

// The legend names every charted channel once more than one is charted.
void ChartPanel::UpdateLegend() {
  plot_->legend->clearItems();
  const bool shown = !overlays_.empty() && channel_ >= 0;
  plot_->legend->setVisible(shown);
  if (!shown) return;
  plot_->legend->setFont(DefaultFont());
  QCPAbstractPlottable* main = bars_->visible() ? static_cast<QCPAbstractPlottable*>(bars_) : line_;
  main->setName(ChannelLabel(channel_));
  main->addToLegend();
  for (QCPGraph* graph : overlayGraphs_) graph->addToLegend();
}

void ChartPanel::SetTimeAxis(bool on) {
  timeCheck_->setChecked(on);
  if (on == timeAxis_) return;
  timeAxis_ = on;
  plot_->xAxis->setTicker(on ? QSharedPointer<QCPAxisTicker>(timeTicker_) : QSharedPointer<QCPAxisTicker>(ticker_));
  plot_->xAxis->setTickLabelRotation(on ? 0 : 90);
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
