/*
 * Manages the value axes of one axis rect. Place assigns each new unit the next index and creates
 * its axis, hidden, on alternating sides through AxisFor. At maps the same index back to its axis,
 * and Finish shows and labels the axes once all units are placed. spans_ runs parallel to units_.
 * Clear keeps the created axes, and Finish then hides those with no unit.
 */
#include "chart/value_axes.h"

#include <algorithm>
#include <cmath>

#include <qcustomplot.h>

#include "window/window_fonts.h"

namespace corvane::ui {

void ValueSpan::Take(double fromLow, double fromHigh) {
  // An empty or NaN range fails the comparison and is ignored.
  if (!(fromLow <= fromHigh)) return;
  low = Empty() ? fromLow : std::min(low, fromLow);
  high = high < fromHigh ? fromHigh : high;
}

ValueSpan ValueSpan::Padded() const {
  if (Empty()) return {0, 1};
  // A range of 10..20 gets 0.5 each way, giving 9.5..20.5. A single value of 50 gets 2.5, and a
  // single 0 gets 1.
  const double margin = high > low ? (high - low) * 0.05 : std::max(std::abs(high) * 0.05, 1.0);
  return {low - margin, high + margin};
}

void ValueAxes::Clear() {
  units_.clear();
  spans_.clear();
}

std::size_t ValueAxes::Place(const QString& unit) {
  const auto known = std::find(units_.begin(), units_.end(), unit);
  if (known != units_.end()) return static_cast<std::size_t>(known - units_.begin());
  // A fifth unit gets kMostUnits, which is no valid index for At or SpanAt.
  if (units_.size() >= kMostUnits) return kMostUnits;
  units_.push_back(unit);
  spans_.emplace_back();
  AxisFor(units_.size() - 1);
  return units_.size() - 1;
}

// Even places go left, odd ones right; the third and fourth unit get an
// axis of their own beyond the first two.
QCPAxis* ValueAxes::AxisFor(std::size_t index) {
  // Index 0 is the first left axis, 1 the first right, 2 the second left and 3 the second right.
  const QCPAxis::AxisType side = index % 2 == 0 ? QCPAxis::atLeft : QCPAxis::atRight;
  const int nth = static_cast<int>(index / 2);
  // Axes are added until the side has nth + 1 of them. New ones stay hidden until Finish.
  while (rect_.axisCount(side) <= nth) {
    QCPAxis* added = rect_.addAxis(side);
    added->setTickLabelFont(DefaultFont());
    added->setVisible(false);
  }
  return rect_.axis(side, nth);
}

QCPAxis* ValueAxes::At(std::size_t index) const {
  const QCPAxis::AxisType side = index % 2 == 0 ? QCPAxis::atLeft : QCPAxis::atRight;
  return rect_.axis(side, static_cast<int>(index / 2));
}

void ValueAxes::Finish() {
  const bool labelled = units_.size() > 1;
  for (const QCPAxis::AxisType side : {QCPAxis::atLeft, QCPAxis::atRight})
    for (int nth = 0; nth < rect_.axisCount(side); ++nth) {
      // The index is worked out back from side and nth, the inverse of At's mapping.
      const std::size_t index = static_cast<std::size_t>(nth) * 2 + (side == QCPAxis::atRight ? 1 : 0);
      QCPAxis* axis = rect_.axis(side, nth);
      const bool used = index < units_.size();
      // The first left axis stays visible even when no unit is placed.
      axis->setVisible(used || index == 0);
      axis->setTickLabelFont(DefaultFont());
      axis->setLabel(used && labelled ? units_[index] : QString());
    }
}

QList<QCPAxis*> ValueAxes::InUse() const {
  QList<QCPAxis*> axes;
  // With no units the first left axis is still returned, so there is always at least one axis to
  // zoom.
  for (std::size_t i = 0; i < std::max<std::size_t>(units_.size(), 1); ++i) axes << At(i);
  return axes;
}

}  // namespace corvane::ui
