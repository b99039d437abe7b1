// The chart frame: its caption names the selected channel, the chart shows
// that channel over all records as bars or a line, and the check box "B"
// switches between the two. The mouse wheel zooms the record axis, dragging
// pans it and a double click shows all records again.
#pragma once

#include <QGroupBox>
#include <QMap>
#include <cstdint>

#include "chart_series.h"
#include "records.h"

class QCheckBox;
class QCustomPlot;
class QCPAxisTickerText;
class QCPGraph;

namespace corvane::ui {

class ColumnBars;

class ChartPanel : public QGroupBox {
  Q_OBJECT

 public:
  explicit ChartPanel(QWidget* parent = nullptr);

  void SetCaption(const QString& caption);
  QString Caption() const;
  bool BarsChecked() const;
  // The check box "B", which the snapshot hides while it copies the window.
  QWidget* BarsSwitch() const;

  // Charts `channel` of records 1..count, one category per record: bars
  // when "B" is checked, a line when it is not.
  void DrawChannelChart(const Records& records, std::int64_t count, int channel);
  // The same with the points made beforehand; `series` must be of the form
  // "B" asks for. `records` gives the categories' labels.
  void DrawChannelChart(const Records& records, const ChartSeries& series);

  // What the latest drawing left on the chart.
  std::int64_t CategoryCount() const;
  std::int64_t LabelSpacing() const { return spacing_; }
  QMap<double, QString> TickLabels() const;
  bool ShowsBars() const;
  float StyleValue() const { return styleValue_; }
  QCustomPlot* Plot() const { return plot_; }

  // Shows every category again after zooming or panning.
  void ResetView();

 signals:
  // The user checked or unchecked "B".
  void BarsClicked();

 private:
  struct ValueSpan {
    double low = 0;
    double high = 1;
  };
  static ValueSpan SpanOf(const ChartSeries& series);
  void LabelCategories(const Records& records, std::int64_t count);
  void ApplyStyleValue(bool bars);

  QCustomPlot* plot_;
  ColumnBars* bars_;
  QCPGraph* line_;
  QSharedPointer<QCPAxisTickerText> ticker_;
  QCheckBox* barsCheck_;
  std::int64_t categories_ = 0;
  std::int64_t spacing_ = 1;  // until a drawing of more than 40 records sets it
  float styleValue_ = 1;
  ValueSpan valueSpan_;
};

}  // namespace corvane::ui
