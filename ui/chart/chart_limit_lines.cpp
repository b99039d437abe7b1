/*
 * Keeps four dashed level lines with value labels on a plot, for low red, low yellow, high yellow
 * and high red, in that index order. The constructor creates them hidden. Show reads the channel's
 * limits into shown_ and the plain label texts into texts_. Widen may grow the value range a
 * caller is about to set. Place, given the range actually shown, hides each line outside it and
 * pins its label, with an arrow, to the top or bottom edge. Place works from what Show stored, so
 * Show must come first.
 */
#include "chart/chart_limit_lines.h"

#include <algorithm>
#include <cmath>

#include <QLocale>
#include <qcustomplot.h>

namespace corvane::ui {

namespace {

const QColor kRedLine{210, 0, 0};
const QColor kYellowLine{230, 160, 0};

// Where a line's label stands, at the plot's right end, clear of the data's
// start: a red limit's outside its line (below the low, above the high one),
// a yellow limit's inside, so that a yellow and a red limit a few pixels
// apart keep their labels apart.
Qt::Alignment InLevelSide(std::size_t line) { return line == 0 || line == 2 ? Qt::AlignTop : Qt::AlignBottom; }

}  // namespace

ChartLimitLines::ChartLimitLines(QCustomPlot& plot) {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    auto* line = new QCPItemStraightLine(&plot);
    // Indexes 0 and 3 are red and 1 and 2 are yellow, matching the order of shown_.
    const bool red = i == 0 || i == 3;
    line->setPen(QPen(red ? kRedLine : kYellowLine, 1, Qt::DashLine));
    line->setSelectable(false);
    line->setAntialiased(false);
    // Level lines: across the axis rect, at a value.
    for (QCPItemPosition* end : {line->point1, line->point2}) end->setTypeX(QCPItemPosition::ptAxisRectRatio);
    line->point1->setCoords(0, 0);
    line->point2->setCoords(1, 0);
    line->setVisible(false);
    lines_[i] = line;

    auto* label = new QCPItemText(&plot);
    label->setColor(red ? kRedLine : kYellowLine);
    label->setSelectable(false);
    // The label's right edge stands at the point, which Show and Place put at x 0.995, just inside
    // the right end.
    label->setPositionAlignment(Qt::AlignRight | InLevelSide(i));
    label->position->setTypeX(QCPItemPosition::ptAxisRectRatio);
    label->setVisible(false);
    labels_[i] = label;
  }
}

std::array<QString, 4> ChartLimitLines::Labels() const {
  std::array<QString, 4> texts;
  for (std::size_t i = 0; i < labels_.size(); ++i)
    if (labels_[i]->visible()) texts[i] = labels_[i]->text();
  return texts;
}

std::array<QRectF, 4> ChartLimitLines::LabelAreas() const {
  std::array<QRectF, 4> areas;
  for (std::size_t i = 0; i < labels_.size(); ++i)
    if (labels_[i]->visible()) areas[i] = QRectF(labels_[i]->topLeft->pixelPosition(), labels_[i]->bottomRight->pixelPosition());
  return areas;
}

void ChartLimitLines::Show(int channel) {
  const ChannelLimits none;
  const ChannelLimits& limits = limits_ && channel >= 0 && channel < kChannelSlots ? limits_->Of(channel) : none;
  shown_ = {limits.lowRed, limits.lowYellow, limits.highYellow, limits.highRed};
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    // A limit that is NaN gets no line and no label.
    const bool set = !std::isnan(shown_[i]);
    lines_[i]->setVisible(set);
    labels_[i]->setVisible(set);
    if (!set) continue;
    lines_[i]->point1->setCoords(0, shown_[i]);
    lines_[i]->point2->setCoords(1, shown_[i]);
    // Written in the default locale with up to 15 significant digits; 3.5 becomes "3.5", or "3,5"
    // where the locale uses a decimal comma.
    labels_[i]->setText(QLocale().toString(shown_[i], 'g', 15));
    labels_[i]->position->setCoords(0.995, shown_[i]);
  }
  // Keeping the plain texts lets Place add or remove the arrow without stacking arrows on top of
  // each other.
  texts_ = Labels();
}

void ChartLimitLines::Place(double low, double high) {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const double value = shown_[i];
    if (std::isnan(value)) continue;
    // Example: with a range of 0..10, a high red at 50 is above, so its line is hidden and "↑ 50"
    // stands at the top edge.
    const bool above = value > high;
    const bool below = value < low;
    lines_[i]->setVisible(!above && !below);
    QCPItemPosition* at = labels_[i]->position;
    if (above || below) {
      // In ratio terms, y 0 is the top of the axis rect and y 1 the bottom.
      at->setTypeY(QCPItemPosition::ptAxisRectRatio);
      at->setCoords(0.995, above ? 0 : 1);
      labels_[i]->setPositionAlignment(Qt::AlignRight | (above ? Qt::AlignTop : Qt::AlignBottom));
      labels_[i]->setText((above ? QStringLiteral("\u2191 ") : QStringLiteral("\u2193 ")) + texts_[i]);
    } else {
      // Back within range, the label returns to the value and to its usual side of the line.
      at->setTypeY(QCPItemPosition::ptPlotCoords);
      at->setCoords(0.995, value);
      labels_[i]->setPositionAlignment(Qt::AlignRight | InLevelSide(i));
      labels_[i]->setText(texts_[i]);
    }
  }
}

void ChartLimitLines::Widen(double& low, double& high) const {
  double lowest = low;
  double highest = high;
  // Limits more than one span beyond either end are ignored. With 0..10, limits within -10..20
  // count, and a limit at 15 widens high to 15 + 0.03 × 15 = 15.45.
  const double reach = high - low;
  for (const double value : shown_) {
    if (std::isnan(value) || value < low - reach || value > high + reach) continue;
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
  }
  // When no limit lies outside the range, the range is left as it is, with no margin added.
  if (lowest == low && highest == high) return;
  // A line on the plot's edge would hide in the axis.
  const double margin = (highest - lowest) * 0.03;
  low = lowest < low ? lowest - margin : low;
  // The margin is added only on a side that grew.
  high = highest > high ? highest + margin : high;
}

}  // namespace corvane::ui
