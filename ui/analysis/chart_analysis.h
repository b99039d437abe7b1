// The chart's analysis from the "View" menu, the chart's own menu and the
// grid's selectors: any channel through the chooser, more channels with
// Ctrl+click, more plots, fitting the values to the view, the X-Y plot and
// saving the chart's picture or data. The chooser and Ctrl+click act on the
// chart's current plot.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

class QMenu;
class QWidget;

namespace corvane::ui {

class ChannelChooser;
class ChannelGrid;
class ChartPanel;
class Navigator;
class OpenSession;
class RecordDisplay;
class XyPlotDialog;

class ChartAnalysis : public QObject {
  Q_OBJECT

 public:
  struct Needs {
    QWidget& window;
    ChartPanel& chart;
    ChannelGrid& grid;
    RecordDisplay& display;  // charts a channel as its selector in the grid would
    const OpenSession& session;
    Navigator& navigator;  // the status line
  };

  ChartAnalysis(Needs needs, QObject* parent);

  // A selector of the grid was clicked: Ctrl adds its channel to the chart,
  // else it is charted alone.
  void OnSelectorClicked(int channel);
  // Adds `channel` to the current plot or says why not, in the status line;
  // false when not added.
  bool AddChannel(int channel);
  // "Add Plot": a plot below the others, then the chooser for its channel.
  void AddPlot();
  // "Remove Plot": the current plot, or the lowest when the first is current.
  void RemovePlot();
  void FitValuesToView();
  // The chart's menu for `point` of the chart's plot widget, over plot
  // `plot` (-1: outside the plots); "Copy Values" copies the read-out there.
  QMenu* ContextMenu(int plot, QPoint point);
  // "Chart Channel…": the chooser, ready to filter.
  void ShowChooser();
  // Opens an X-Y plot of the records of the Open.
  XyPlotDialog* ShowXyPlot();
  void SaveChartPicture();
  void SaveChartData();
  // The chooser, made when first asked for.
  ChannelChooser& Chooser();

 private:
  void OnChannelChosen(int channel, bool add);
  void Refuse(const QString& why);

  Needs needs_;
  QPointer<ChannelChooser> chooser_;
};

}  // namespace corvane::ui
