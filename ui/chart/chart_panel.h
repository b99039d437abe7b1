// The chart frame: its caption names the selected channel, the chart shows
// that channel over all records as bars or a line, and the check box "B"
// switches between the two. The mouse wheel zooms the record axis, dragging
// pans it and a double click shows all records again. A vertical line marks
// the shown record; a click shows the record under the pointer.
//
// Beside that look, which stays the first one: "T" (above "B") places the
// records at their time instead, up to three more channels can be added as
// lines (a second value axis takes a second unit), and a line under the
// chart gives the statistics of the records in view.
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

class QCheckBox;
class QCustomPlot;
class QCPAxisTickerText;
class QCPItemText;
class QCPGraph;
class QCPItemStraightLine;
class QCPRange;

namespace corvane::ui {

class ColumnBars;
class TimeTicker;

class ChartPanel : public QGroupBox {
  Q_OBJECT

 public:
  explicit ChartPanel(QWidget* parent = nullptr);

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

  // Shows every category again after zooming or panning.
  void ResetView();

  // The statistics line under the chart, hidden at first; showing it makes
  // the plot one line shorter.
  void SetStatisticsShown(bool shown);
  bool StatisticsShown() const { return statisticsShown_; }
  ChartStatisticsLine* StatisticsLine() const { return statistics_; }
  // The charted channels, the drawn one first.
  std::vector<int> ChartedChannels() const;
  // Adds `channel` as a line beside the charted ones; false when four are
  // charted already or it is one of them.
  bool AddChannel(int channel);
  static constexpr std::size_t kMostChannels = 4;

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

  // The read-out under the pointer, whose "Copy Values" is in the plot's
  // context menu.
  ChartReadout& Readout() const { return *readout_; }

 signals:
  // The user checked or unchecked "B".
  void BarsClicked();
  // The user clicked the chart over record `position`.
  void RecordClicked(std::int64_t position);
  // "T" was switched, by the user or SetTimeAxis.
  void TimeAxisChanged(bool on);

 private:
  struct ValueSpan {
    double low = 0;
    double high = 1;
  };
  static ValueSpan SpanOf(const ChartSeries& series);
  void LabelCategories();
  void ApplyStyleValue(bool bars);
  void FixMargins();
  void PlaceMarker();
  void OnMouseRelease(QPoint point, Qt::MouseButton button);
  void UpdateStatistics();
  void DrawTimeSeries();
  void DrawOverlays();
  std::optional<ReadoutPoint> ReadoutAt(double key) const;
  void ShowContextMenu(QPoint point);
  void UpdateLegend();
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
  std::vector<int> overlays_;
  std::vector<QCPGraph*> overlayGraphs_;
  ValueSpan overlaySpan_{1, 0};  // of the added channels on the main value axis; empty when low > high
  ValueSpan secondSpan_{1, 0};   // of those on the second axis
  bool secondAxis_ = false;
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
  ValueSpan valueSpan_;
};

}  // namespace corvane::ui
