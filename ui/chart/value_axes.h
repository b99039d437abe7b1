// The value axes of one plot of the chart, one per unit: the first unit on
// the left, the second on the right, the third and fourth further out on
// the left and the right again. Each axis keeps the span of the values
// charted on it, so that the view can be reset to them.
#pragma once

#include <QString>
#include <cstddef>
#include <vector>

class QCPAxis;
class QCPAxisRect;

namespace corvane::ui {

struct ValueSpan {
  double low = 1;
  double high = 0;  // empty while low > high
  bool Empty() const { return !(low <= high); }
  void Take(double fromLow, double fromHigh);
  // With 5% room both ways (at least 1 for a single value); 0..1 when empty.
  ValueSpan Padded() const;
};

class ValueAxes {
 public:
  static constexpr std::size_t kMostUnits = 4;

  explicit ValueAxes(QCPAxisRect& rect) : rect_(rect) {}

  // Forgets the units; the axes beyond the first are hidden.
  void Clear();
  // The place of `unit`'s axis, given one if it has none and fewer than
  // four units have one; kMostUnits when four have.
  std::size_t Place(const QString& unit);
  // The axis of the i-th unit given one, in that order.
  QCPAxis* At(std::size_t index) const;
  std::size_t Count() const { return units_.size(); }
  ValueSpan& SpanAt(std::size_t index) { return spans_[index]; }
  // Labels each axis with its unit once there is more than one unit, and
  // shows only the axes in use (the left one always).
  void Finish();
  // Every axis in use, for zooming them together.
  QList<QCPAxis*> InUse() const;

 private:
  QCPAxis* AxisFor(std::size_t index);

  QCPAxisRect& rect_;
  std::vector<QString> units_;
  std::vector<ValueSpan> spans_;
};

}  // namespace corvane::ui
