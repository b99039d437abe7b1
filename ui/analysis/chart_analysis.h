// The chart's analysis from the "View" menu and the grid's selectors: any
// channel through the chooser, more channels with Ctrl+click, the X-Y plot
// and saving the chart's picture or data.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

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
  // Adds `channel` to the chart or says why not; false when not added.
  bool AddChannel(int channel);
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

  Needs needs_;
  QPointer<ChannelChooser> chooser_;
};

}  // namespace corvane::ui
