#include "chart/chart_readout.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>

#include <qcustomplot.h>

#include "channel_table.h"
#include "record_stations.h"
#include "value_text.h"

namespace corvane::ui {

namespace {

// The plot's own top layer, which has a paint buffer of its own.
constexpr const char* kOverlayLayer = "overlay";
const QColor kLineColour(0, 0, 0);  // clear on the white ground and on the bars
const QColor kFrameColour(90, 90, 90);
constexpr int kLabelGap = 12;  // between the pointer and the label's corner
constexpr std::size_t kTimeStampLength = 27;

QString Latin1(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

// The time stamp up to its "UTC", or as much of it as the navigator shows.
QString TimeStampText(std::string_view utc) {
  const std::size_t at = utc.find("UTC");
  utc = at == std::string_view::npos ? utc.substr(0, kTimeStampLength) : utc.substr(0, at + 3);
  return Latin1(utc).trimmed();
}

}  // namespace

QString RecordReadoutText(const Records& records, std::int64_t position, const std::vector<int>& channels,
                          const QString& decimalPoint) {
  const TelemetryRecord record = records.At(position);
  QStringList lines{QStringLiteral("Record %1").arg(position)};
  const QString time = TimeStampText(record.Utc());
  lines << (time.isEmpty() ? QStringLiteral("No time stamp") : time);
  // Every station that heard it, merged duplicates' too, as the time-stamp
  // line and Frame Bytes name them.
  if (const std::string heardBy = HeardByText(records, position); !heardBy.empty())
    lines << QString::fromStdString(heardBy);
  for (const int index : channels) {
    if (index < 0 || index >= kChannelSlots) continue;
    const Channel& channel = ChannelTable[static_cast<std::size_t>(index)];
    std::string value = GridValueText(record, index, '.');
    if (value.empty()) value = GeneralNumberText(record.Value(index), '.');
    QString text = QString::fromStdString(value);
    if (decimalPoint != QLatin1String(".")) text.replace(QLatin1Char('.'), decimalPoint);
    QString line = Latin1(channel.name) + QStringLiteral(": ") + text;
    if (!channel.unit.empty()) line += QLatin1Char(' ') + Latin1(channel.unit);
    lines << line;
  }
  return lines.join(QLatin1Char('\n'));
}

ChartReadout::ChartReadout(QCustomPlot& plot, QCPAxis& keyAxis, ReadoutArea area, ReadoutAt readoutAt, QObject* parent)
    : QObject(parent), plot_(plot), keyAxis_(keyAxis), area_(std::move(area)), readoutAt_(std::move(readoutAt)) {
  QCPAxis* valueAxis = keyAxis.axisRect()->axis(QCPAxis::atLeft);
  const QPen pen(kLineColour, 1);
  // Segments in pixels of the plot, not clipped to one axis rect, so that
  // they cross every plot of the area; the vertical one stands on its key.
  vertical_ = new QCPItemLine(&plot);
  horizontal_ = new QCPItemLine(&plot);
  for (QCPItemLine* line : {vertical_, horizontal_}) {
    line->setLayer(kOverlayLayer);
    line->setPen(pen);
    line->setSelectable(false);
    line->setAntialiased(false);
    line->setClipToAxisRect(false);
    for (QCPItemPosition* end : {line->start, line->end}) {
      end->setAxes(&keyAxis, valueAxis);
      end->setType(QCPItemPosition::ptAbsolute);
    }
    line->setVisible(false);
  }
  for (QCPItemPosition* end : {vertical_->start, vertical_->end}) end->setTypeX(QCPItemPosition::ptPlotCoords);

  label_ = new QCPItemText(&plot);
  label_->setLayer(kOverlayLayer);
  label_->setSelectable(false);
  label_->setClipToAxisRect(false);
  label_->position->setType(QCPItemPosition::ptAbsolute);
  label_->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
  label_->setTextAlignment(Qt::AlignLeft);
  label_->setPadding(QMargins(4, 2, 4, 2));
  label_->setPen(QPen(kFrameColour));
  label_->setBrush(QColor(255, 255, 255, 235));
  label_->setFont(plot.font());
  label_->setVisible(false);

  plot.setMouseTracking(true);
  plot.installEventFilter(this);
  // A zoom under a still pointer brings another record under it; the replot
  // that follows the zoom draws the read-out's new place.
  connect(&keyAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] {
    if (!Shown()) return;
    if (const std::optional<ReadoutPoint> point = At(pointer_))
      Place(*point, pointer_);
    else
      SetVisible(false);
  });
}

std::optional<ReadoutPoint> ChartReadout::At(QPoint point) const {
  if (!area_ || !area_().contains(point) || !readoutAt_) return std::nullopt;
  return readoutAt_(keyAxis_.pixelToCoord(point.x()));
}

void ChartReadout::AddActions(QMenu& menu, QPoint point) const {
  const std::optional<ReadoutPoint> readout = At(point);
  QAction* copy = menu.addAction(QStringLiteral("Copy Values"));
  copy->setEnabled(readout.has_value());
  if (!readout) return;
  const QString text = readout->text;
  connect(copy, &QAction::triggered, copy, [text] { QGuiApplication::clipboard()->setText(text); });
}

bool ChartReadout::Shown() const { return vertical_->visible(); }
QString ChartReadout::Text() const { return label_->text(); }
double ChartReadout::Key() const { return vertical_->start->key(); }

bool ChartReadout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &plot_) {
    switch (event->type()) {
      case QEvent::MouseMove: {
        const auto* move = static_cast<QMouseEvent*>(event);
        if (move->buttons() & Qt::LeftButton)
          Hide();  // a drag
        else
          Follow(move->position().toPoint());
        break;
      }
      case QEvent::Leave:
        Hide();
        break;
      case QEvent::ToolTip:
        return Shown();  // the tooltip would cover the read-out
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

void ChartReadout::Follow(QPoint pointer) {
  pointer_ = pointer;
  const std::optional<ReadoutPoint> point = At(pointer);
  if (!point) {
    Hide();
    return;
  }
  Place(*point, pointer);
  plot_.layer(kOverlayLayer)->replot();
}

void ChartReadout::Hide() {
  if (!Shown()) return;
  SetVisible(false);
  plot_.layer(kOverlayLayer)->replot();
}

void ChartReadout::SetVisible(bool visible) {
  for (QCPAbstractItem* item : {static_cast<QCPAbstractItem*>(vertical_), static_cast<QCPAbstractItem*>(horizontal_),
                                static_cast<QCPAbstractItem*>(label_)})
    item->setVisible(visible);
}

// The lines cross the whole area. The label stands below and right of the
// pointer, or on the other side where the area ends, and inside the area as
// far as it fits.
void ChartReadout::Place(const ReadoutPoint& point, QPoint pointer) {
  const QRect area = area_();
  vertical_->start->setCoords(point.key, area.top());
  vertical_->end->setCoords(point.key, area.bottom());
  horizontal_->start->setCoords(area.left(), pointer.y());
  horizontal_->end->setCoords(area.right(), pointer.y());
  if (label_->text() != point.text) label_->setText(point.text);
  const QMargins padding = label_->padding();
  const QSize size = QFontMetrics(label_->font()).boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft, point.text).size() +
                     QSize(padding.left() + padding.right() + 2, padding.top() + padding.bottom() + 2);
  int x = pointer.x() + kLabelGap;
  if (x + size.width() > area.right()) x = pointer.x() - kLabelGap - size.width();
  int y = pointer.y() + kLabelGap;
  if (y + size.height() > area.bottom()) y = pointer.y() - kLabelGap - size.height();
  x = std::clamp(x, area.left(), std::max(area.left(), area.right() - size.width()));
  y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() - size.height()));
  label_->position->setCoords(x, y);
  SetVisible(true);
}

}  // namespace corvane::ui
