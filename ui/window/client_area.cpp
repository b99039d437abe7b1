/*
 * Works out where the grid view, chart, navigator band and "S" button go for any client size, and
 * puts them there at each resize. PlaceClient raises the size to the minimum, moves the band and
 * button down by the height gained over the default size, and splits what lies above the band
 * between chart and grid. Place does nothing until SetWidgets has handed over the four widgets.
 */
#include "window/client_area.h"

#include <algorithm>

#include "window/navigator.h"
#include "window/window_layout.h"

namespace corvane::ui {

namespace {

int GridHeight() { return Px(kChartFrame[1]); }
// The gap between the chart frame and the bottom band.
int ChartToBand() { return Navigator::BandRect().top() - PxRect(kChartFrame).bottom() - 1; }

}  // namespace

QSize DefaultClientSize() { return {Px(kClientWidthTwips), Px(kClientHeightTwips)}; }

QSize MinimumClientSize() {
  return {Px(kClientWidthTwips),
          kGridMinimumHeight + kChartMinimumHeight + ChartToBand() + Navigator::BandRect().height()};
}

ClientPlaces PlaceClient(QSize size) {
  size = size.expandedTo(MinimumClientSize());
  const QSize gain = size - DefaultClientSize();
  ClientPlaces places;
  places.band = Navigator::BandRect().translated(0, gain.height());
  places.snapshotButton = PxRect(kSnapshotButton).translated(0, gain.height());
  // The grid and the chart share what lies above the band; the chart gives way first.
  const int above = places.band.top() - ChartToBand();
  // Example with a grid height of 300: 500 pixels above the band give a chart of 200 and the whole
  // grid, while 380 give a chart of 120 and only 260 of the grid.
  const int chartHeight = std::max(kChartMinimumHeight, above - GridHeight());
  const int gridShown = std::min(GridHeight(), above - chartHeight);
  places.gridView = QRect(0, 0, size.width(), gridShown);
  const QRect chart = PxRect(kChartFrame);
  // The chart starts right under the shown part of the grid and takes all the width gained.
  places.chart = QRect(chart.left(), gridShown, chart.width() + gain.width(), chartHeight);
  return places;
}

ClientArea::ClientArea(QWidget* parent) : QWidget(parent) {}

void ClientArea::SetWidgets(QWidget* gridView, QWidget* chart, QWidget* band, QWidget* snapshotButton) {
  gridView_ = gridView;
  chart_ = chart;
  band_ = band;
  snapshotButton_ = snapshotButton;
  Place();
}

void ClientArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Place();
}

void ClientArea::Place() {
  // A resize can come before SetWidgets.
  if (!gridView_) return;
  const ClientPlaces places = PlaceClient(size());
  gridView_->setGeometry(places.gridView);
  chart_->setGeometry(places.chart);
  band_->setGeometry(places.band);
  snapshotButton_->setGeometry(places.snapshotButton);
}

}  // namespace corvane::ui
