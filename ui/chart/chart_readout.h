// The read-out under the pointer: over an area of a plot (the stacked plots
// sharing one key axis), a vertical line across the area at the record
// nearest the pointer, a horizontal line across it at the pointer and a
// label saying what a callback says about that record. It lives on the
// plot's buffered "overlay" layer, so following the pointer redraws only
// that layer. It hides when the pointer leaves the area and while the chart
// is dragged, and holds back the plot's tooltip while it shows.
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "records.h"

class QCustomPlot;
class QCPAxis;
class QCPItemLine;
class QCPItemText;
class QMenu;

namespace corvane::ui {

// The record a key on the key axis comes nearest: where its line goes on
// that axis, and the read-out's text about it.
struct ReadoutPoint {
  double key;
  QString text;
};
// Nothing where no record is near (no records charted).
using ReadoutAt = std::function<std::optional<ReadoutPoint>(double key)>;
// The area the read-out covers, in pixels of the plot; asked for each time,
// as plots come and go and the layout changes.
using ReadoutArea = std::function<QRect()>;

// The read-out's text of record `position`: its number, its time stamp (as
// the navigator shows it), the stations that heard it as HeardByText names
// them (none when the store knows none), and the
// value and unit of each of `channels`, one to a line, values written as the
// grid writes them with `decimalPoint`.
QString RecordReadoutText(const Records& records, std::int64_t position, const std::vector<int>& channels,
                          const QString& decimalPoint = QStringLiteral("."));

class ChartReadout : public QObject {
  Q_OBJECT

 public:
  ChartReadout(QCustomPlot& plot, QCPAxis& keyAxis, ReadoutArea area, ReadoutAt readoutAt, QObject* parent = nullptr);

  // What the read-out says for `point` of the plot: nothing outside the area
  // or where no record is near.
  std::optional<ReadoutPoint> At(QPoint point) const;
  // Adds "Copy Values" to `menu`, which puts At(point)'s text on the
  // clipboard; disabled where there is none.
  void AddActions(QMenu& menu, QPoint point) const;

  bool Shown() const;
  QString Text() const;
  // The key of the vertical line.
  double Key() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Follow(QPoint point);
  void Hide();
  void SetVisible(bool visible);
  void Place(const ReadoutPoint& point, QPoint pointer);

  QCustomPlot& plot_;
  QCPAxis& keyAxis_;
  ReadoutArea area_;
  ReadoutAt readoutAt_;
  QCPItemLine* vertical_;
  QCPItemLine* horizontal_;
  QCPItemText* label_;
  QPoint pointer_;  // where the pointer was last seen over the plot
};

}  // namespace corvane::ui
