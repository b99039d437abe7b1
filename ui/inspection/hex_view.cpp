/*
 * Draws a frame's bytes as a hex grid and maps pointer positions back to bytes. ByteRect is the
 * one layout rule: paintEvent draws each byte in its box, PositionAt hit-tests the same boxes, and
 * sizeHint sizes the widget to the same grid, so any change to the cell arithmetic must keep all
 * three in step. Positions count from 1, and 0 means no byte. The two marked ranges come in
 * through SetChosen and SetHovered, and PositionHovered is emitted only when the byte under the
 * pointer changes.
 */
#include "inspection/hex_view.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>

namespace corvane::ui {

namespace {

constexpr int kMargin = 4;
// The lead number is right-aligned in five cells, and one more cell separates it from the first
// byte.
constexpr int kLeadChars = 5;  // "  257" before a row's bytes
const QColor kChosenColour(255, 214, 102);
const QColor kHoveredColour(140, 200, 255);

}  // namespace

HexView::HexView(QWidget* parent) : QWidget(parent) {
  // A fixed-pitch font gives every character the width of '0', which ByteRect and sizeHint use as
  // the cell width.
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Tracking delivers moves with no button pressed, so hovering alone reports positions.
  setMouseTracking(true);
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
}

void HexView::SetBytes(std::vector<std::uint8_t> bytes) {
  bytes_ = std::move(bytes);
  // The number of rows follows the byte count, so the layout must ask sizeHint again.
  updateGeometry();
  update();
}

void HexView::SetChosen(std::optional<PositionRange> range) {
  chosen_ = range;
  update();
}

void HexView::SetHovered(std::optional<PositionRange> range) {
  hovered_ = range;
  update();
}

// A byte takes three character cells: two digits and a gap.
QRect HexView::ByteRect(int position) const {
  const QFontMetrics metrics(font());
  const int cell = metrics.horizontalAdvance(QLatin1Char('0'));
  const int row = (position - 1) / kBytesPerRow;
  const int column = (position - 1) % kBytesPerRow;
  // The box starts half a cell before the digits so that the two digits sit centred in three
  // cells. With a cell of 8, position 18 is row 1, column 1, and x = 4 + 9*8 - 4 = 72.
  const int x = kMargin + (kLeadChars + 1 + column * 3) * cell - cell / 2;
  return {x, kMargin + row * metrics.height(), cell * 3, metrics.height()};
}

int HexView::PositionAt(QPoint point) const {
  for (int position = 1; position <= static_cast<int>(bytes_.size()); ++position)
    if (ByteRect(position).contains(point)) return position;
  return 0;
}

QSize HexView::sizeHint() const {
  const QFontMetrics metrics(font());
  // Rounds up to whole rows, with at least one so that an empty frame still has height; 17 bytes
  // give 2 rows.
  const int rows = std::max<int>(1, (static_cast<int>(bytes_.size()) + kBytesPerRow - 1) / kBytesPerRow);
  return {2 * kMargin + (kLeadChars + 1 + kBytesPerRow * 3) * metrics.horizontalAdvance(QLatin1Char('0')),
          2 * kMargin + rows * metrics.height()};
}

void HexView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QFontMetrics metrics(font());
  const int cell = metrics.horizontalAdvance(QLatin1Char('0'));
  for (int position = 1; position <= static_cast<int>(bytes_.size()); ++position) {
    const QRect box = ByteRect(position);
    // Where both ranges hold a byte, the hovered colour wins.
    if (hovered_ && hovered_->Holds(position))
      painter.fillRect(box, kHoveredColour);
    else if (chosen_ && chosen_->Holds(position))
      painter.fillRect(box, kChosenColour);
    // Only the first byte of each row draws the lead number, which is its 1-based position: 1, 17,
    // 33…
    if ((position - 1) % kBytesPerRow == 0) {
      painter.setPen(palette().color(QPalette::PlaceholderText));
      painter.drawText(QRect(kMargin, box.top(), kLeadChars * cell, box.height()), Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(position));
    }
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(box, Qt::AlignCenter,
                     QString("%1").arg(bytes_[static_cast<std::size_t>(position - 1)], 2, 16, QLatin1Char('0')).toUpper());
  }
}

void HexView::mouseMoveEvent(QMouseEvent* event) {
  const int position = PositionAt(event->position().toPoint());
  if (position == hoveredPosition_) return;
  hoveredPosition_ = position;
  emit PositionHovered(position);
}

void HexView::leaveEvent(QEvent* /*event*/) {
  if (hoveredPosition_ == 0) return;
  hoveredPosition_ = 0;
  emit PositionHovered(0);
}

}  // namespace corvane::ui
