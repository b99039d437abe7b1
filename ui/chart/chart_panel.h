// The chart frame: its caption names the selected channel, the chart shows
// that channel over all records as bars or a line, and the check box "B"
// switches between the two. The mouse wheel zooms the record axis, dragging
// pans it and a double click shows all records again. A vertical line marks
// the shown record; a click shows the record under the pointer.
//
// Beside that look, which stays the first one: "T" (above "B") places the
// records at their time instead, up to three more channels can be added as
// lines (each unit on a value axis of its own), a table under the chart
// gives the statistics of the records in view, and up to three more plots
// stacked below the first chart channels of their own over the same records.
// Ctrl+wheel zooms the value axes of the plot under the pointer, a rubber
// band (right button or Shift+drag) zooms to a rectangle, and the frame lays
// its children out anew when the window resizes it.
#pragma once

#include <QGroupBox>
#include <QMap>
#include <QPoint>
#include <cstdint>
#include <memory>

#include "channel_limits.h"
#include "chart/chart_limit_lines.h"
#include "chart/chart_readout.h"
#include "chart/chart_series.h"
#include "chart/chart_statistics_line.h"
#include "records.h"
#include "chart/time_placement.h"
#include "chart/value_axes.h"

class QCheckBox;
class QCustomPlot;
class QCPAxisTickerText;
class QCPAxisRect;
class QCPLegend;
class QCPLayoutGrid;
class QRubberBand;
class QCPItemText;
class QCPGraph;
class QCPItemStraightLine;
class QCPRange;
class QCPMarginGroup;

namespace corvane::ui {

class ColumnBars;
class TimeTicker;

class ChartPanel : public QGroupBox {
  Q_OBJECT

 public:
  explicit ChartPanel(QWidget* parent = nullptr);
  ~ChartPanel() override;

  void SetCaption(const QString& caption);
  QString Caption() const;
  bool BarsChecked() const;
  // The check box "B", which the snapshot hides while it copies the window.
  QWidget* BarsSwitch() const;
  // The check box "T", hidden by the snapshot as well.
  QWidget* TimeSwitch() const;

  // Charts `channel` of records 1..count, one category per record: bars
  // when "B" is checked, a line when it is not. The chart keeps `records`
  // for the labels of the categories it shows when zoomed.
  void DrawChannelChart(std::shared_ptr<const Records> records, std::int64_t count, int channel);
  // The same with the points made beforehand; `series` must be of the form
  // "B" asks for.
  void DrawChannelChart(std::shared_ptr<const Records> records, const ChartSeries& series);

  // The marker on the shown record; 0 takes it away.
  void SetMarker(std::int64_t position);
  // The marked record, 0 when none is marked.
  std::int64_t MarkedRecord() const { return marked_; }
  // The record a click at `point` of the plot shows, 0 outside the records.
  std::int64_t RecordAt(QPoint point) const;
  // The label spacing in force for the records in view: the drawing's
  // spacing when all are in view, else about 40 labels over the view.
  std::int64_t ShownLabelSpacing() const { return shownSpacing_; }

  // What the latest drawing left on the chart.
  std::int64_t CategoryCount() const;
  std::int64_t LabelSpacing() const { return spacing_; }
  QMap<double, QString> TickLabels() const;
  bool ShowsBars() const;
  float StyleValue() const { return styleValue_; }
  QCustomPlot* Plot() const { return plot_; }

  // Shows every category and every value again after zooming or panning.
  void ResetView();

  // The statistics line under the chart, hidden at first; showing it makes
  // the plot one line shorter.
  void SetStatisticsShown(bool shown);
  bool StatisticsShown() const { return statisticsShown_; }
  ChartStatisticsLine* StatisticsLine() const { return statistics_; }
  // The charted channels of the first plot, the drawn one first.
  std::vector<int> ChartedChannels() const;
  // The channels of every plot, top plot first, each once.
  std::vector<int> ChannelsOfAllPlots() const;
  // Adds `channel` as a line beside the charted ones; false when four are
  // charted already or it is one of them.
  bool AddChannel(int channel);
  static constexpr std::size_t kMostChannels = 4;

  // The plots, stacked top to bottom; the first is the one above.
  static constexpr int kMostPlots = 4;
  int PlotCount() const { return static_cast<int>(lanes_.size()); }
  // Adds an empty plot below the others and makes it the current one; false
  // when four are shown.
  bool AddPlot();
  // Removes plot `index` (not the first); false when there is no such plot.
  bool RemovePlot(int index);
  // The plot the chooser and the menus act on: the latest clicked or added.
  int CurrentPlot() const { return current_; }
  void SetCurrentPlot(int index);
  // The plot whose area holds `point` of Plot(), -1 when none does.
  int PlotAt(QPoint point) const;
  QCPAxisRect* PlotArea(int index) const;
  // The channels of plot `index`; for the first, ChartedChannels().
  std::vector<int> PlotChannels(int index) const;
  // Charts `channel` alone in plot `index` (the first plot only through
  // DrawChannelChart); false for no such plot or channel.
  bool SetPlotChannel(int index, int channel);
  // Adds `channel` to plot `index`; false as AddChannel says.
  bool AddChannel(int index, int channel);
  // The value axes of plot `index`, one per unit.
  const ValueAxes& AxesOf(int index) const { return *lanes_[static_cast<std::size_t>(index)].axes; }

  // Zooms the value axes of the plot under `point` by `factor` around it
  // (below 1 zooms in), as Ctrl+wheel does.
  void ZoomValues(QPoint point, double factor);
  // Fits every plot's value axes to the records in view.
  void FitValuesToView();

  // The time axis: records at their time, those without a readable time
  // stamp left out and counted in a note on the chart.
  void SetTimeAxis(bool on);
  bool TimeAxis() const { return timeAxis_; }
  std::int64_t LeftOutOfTime() const;
  QString TimeNote() const;
  // The records in view.
  std::vector<PositionRange> ShownRuns() const;
  // The limits whose lines the chart draws for the drawn channel.
  void SetLimits(std::shared_ptr<const LimitSet> limits);
  const ChartLimitLines& LimitLines() const { return *limitLines_; }

  // The records of the latest drawing; none before the first.
  std::shared_ptr<const Records> ChartedRecords() const { return records_; }

  // The read-out under the pointer over any plot, whose "Copy Values" is in
  // the chart's menu.
  ChartReadout& Readout() const { return *readout_; }

 signals:
  // The user checked or unchecked "B".
  void BarsClicked();
  // The user clicked the chart over record `position`.
  void RecordClicked(std::int64_t position);
  // "T" was switched, by the user or SetTimeAxis.
  void TimeAxisChanged(bool on);
  // A click of the right button without dragging at `point` of Plot(),
  // over plot `plot` (-1: outside the plots).
  void ContextMenuRequested(QPoint point, int plot);
  // The plots were added, removed or given other channels.
  void PlotsChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // One plot: its area, legend, value axes and lines. The first plot's
  // drawn channel is the bars or line above; its lines are the added ones.
  struct Lane {
    QCPAxisRect* rect = nullptr;
    QCPLegend* legend = nullptr;
    QCPLayoutGrid* legendRow = nullptr;  // the legend at the left of the row above the plot
    std::unique_ptr<ValueAxes> axes;
    std::vector<int> channels;
    std::vector<QCPGraph*> graphs;
    QCPItemStraightLine* marker = nullptr;
  };
  static ValueSpan SpanOf(const ChartSeries& series);
  void LayOut();
  Lane MakeLane();
  void StackLanes();
  void DrawLane(Lane& lane, std::size_t colourFrom);
  void ApplyLaneRanges(Lane& lane);
  void OnMousePress(QMouseEvent* event);
  void OnMouseMove(QMouseEvent* event);
  void OnWheel(QWheelEvent* event);
  void FinishRubberBand(QPoint point);
  void LabelCategories();
  void ApplyStyleValue(bool bars);
  void FixMargins();
  void PlaceMarker();
  void OnMouseRelease(QPoint point, Qt::MouseButton button);
  void UpdateStatistics();
  void DrawTimeSeries();
  void DrawOverlays();
  void UpdateLegend(Lane& lane);
  bool LegendShown(const Lane& lane) const;
  void RedrawLanes();
  static QString ChannelUnit(int channel);
  std::optional<ReadoutPoint> ReadoutAt(double key) const;
  QRect AreaOfPlots() const;
  void ApplyValueRanges();
  struct OverlayPoints;
  const OverlayPoints& PointsOf(int channel);

  QCustomPlot* plot_;  // MSChart1: the chart of the selected channel
  ColumnBars* bars_;   // its series drawn as bars
  QCPGraph* line_;     // its series drawn as a line
  QSharedPointer<QCPAxisTickerText> ticker_;
  QCheckBox* barsCheck_;  // Check1, "B": bars or a line
  QCPItemStraightLine* marker_;
  std::unique_ptr<ChartLimitLines> limitLines_;
  ChartStatisticsLine* statistics_;
  bool statisticsShown_ = false;
  int channel_ = -1;
  QCheckBox* timeCheck_;
  bool timeAxis_ = false;
  QSharedPointer<TimeTicker> timeTicker_;
  QCPItemText* timeNote_;
  // The placement of the records in time is worked out once for a store
  // and a count: stored records never change. The store is held, so that
  // another one cannot take its place at the same address.
  std::shared_ptr<const TimePlacement> placement_;
  std::shared_ptr<const Records> placedStore_;
  std::int64_t placedCount_ = -1;
  // The points of the added channels, kept for redrawing the same channels
  // of the same records on the same axis.
  struct OverlayPoints {
    int channel;
    bool time;
    QSharedPointer<QCPGraphDataContainer> points;
    double low;
    double high;
  };
  std::vector<OverlayPoints> overlayPoints_;
  std::shared_ptr<const Records> overlayStore_;
  std::int64_t overlayCount_ = -1;
  std::vector<Lane> lanes_;  // the first plot first
  int current_ = 0;
  QCPMarginGroup* marginGroup_;  // keeps the plots' record axes aligned
  QRubberBand* rubberBand_;
  QPoint bandOrigin_;
  int bandPlot_ = -1;
  bool banding_ = false;
  // A double click resets the view, not the record shown by its first click.
  std::int64_t markedBeforeClick_ = 0;
  bool clickShowedRecord_ = false;
  bool doubleClicked_ = false;
  std::shared_ptr<const Records> records_;
  std::int64_t categories_ = 0;
  std::int64_t spacing_ = 1;  // until a drawing of more than 40 records sets it
  std::int64_t shownSpacing_ = 1;
  std::int64_t marked_ = 0;
  ChartReadout* readout_;
  QString longestLabel_;  // of the record axis's labels in view
  bool markerRedrawPending_ = false;
  QPoint pressedAt_;
  float styleValue_ = 1;
  ValueSpan valueSpan_{0, 1};
};

}  // namespace corvane::ui
