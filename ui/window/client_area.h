// The main window's client area at any size. At its default size everything
// stands where the window layout puts it; a larger or smaller window changes
// only the chart frame, which takes what the window gains or loses in width
// and height, and the bottom band and "S", which keep to the bottom edge. The
// grid keeps its place and size; once the chart is at its smallest, a lower
// window shows less of the grid, which then scrolls.
#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>

namespace corvane::ui {

// The chart frame's and the grid's smallest heights, in pixels.
inline constexpr int kChartMinimumHeight = 120;
inline constexpr int kGridMinimumHeight = 130;

struct ClientPlaces {
  QRect gridView;  // the part of the grid shown
  QRect chart;
  QRect band;  // the navigator
  QRect snapshotButton;
};

QSize DefaultClientSize();
QSize MinimumClientSize();
// Where the widgets go in a client area of `size` (at least the minimum).
ClientPlaces PlaceClient(QSize size);

class ClientArea : public QWidget {
  Q_OBJECT

 public:
  explicit ClientArea(QWidget* parent = nullptr);
  // The widgets placed at every resize.
  void SetWidgets(QWidget* gridView, QWidget* chart, QWidget* band, QWidget* snapshotButton);
  QSize sizeHint() const override { return DefaultClientSize(); }
  QSize minimumSizeHint() const override { return MinimumClientSize(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Place();

  QWidget* gridView_ = nullptr;
  QWidget* chart_ = nullptr;
  QWidget* band_ = nullptr;
  QWidget* snapshotButton_ = nullptr;
};

}  // namespace corvane::ui
