// The "View" menu: what the chart shows and how, beside the grid's
// selectors: any channel through the chooser, the statistics line, the
// time axis, overlays, the X-Y plot and saving the chart.
#pragma once

#include <QObject>
#include <QString>
#include <QPointer>
#include <functional>
#include <memory>

#include "records.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace corvane::ui {

class ChannelChooser;
class ChartPanel;
class XyPlotDialog;

class ViewMenu : public QObject {
  Q_OBJECT

 public:
  struct Hooks {
    // Charts a channel as its selector in the grid would.
    std::function<void(int channel)> select;
    // The records of the Open and how many of them are decoded.
    std::function<std::shared_ptr<const Records>()> store;
    std::function<std::int64_t()> recordCount;
    // Shows the grid's selection of the drawn channel again after a Ctrl+click.
    std::function<void()> restoreSelection;
    // Shows a line in the window's status line.
    std::function<void(const QString&)> status;
  };

  ViewMenu(QMenuBar& bar, ChartPanel& chart, Hooks hooks, QWidget* window);

  QMenu* Menu() const { return menu_; }
  QAction* StatisticsAction() const { return statistics_; }
  QAction* TimeAxisAction() const { return timeAxis_; }
  // A selector of the grid was clicked: Ctrl adds its channel to the chart,
  // else it is charted alone.
  void OnSelectorClicked(int channel);
  // Adds `channel` to the chart or says why not; false when not added.
  bool AddChannel(int channel);
  // Opens an X-Y plot of the records of the Open.
  XyPlotDialog* ShowXyPlot();
  // The chooser, made when first asked for.
  ChannelChooser& Chooser();

 private:
  void OnChannelChosen(int channel, bool add);

  ChartPanel& chart_;
  Hooks hooks_;
  QWidget* window_;
  QMenu* menu_;
  QAction* statistics_;
  QAction* timeAxis_;
  QPointer<ChannelChooser> chooser_;
};

}  // namespace corvane::ui
