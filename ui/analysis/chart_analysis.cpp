/*
 * Connects the chart's context menu, the channel chooser and the grid's selectors to ChartPanel,
 * and reports every refusal through Refuse. It reaches the window only through the references in
 * Needs, which must outlive this object. Plot 0 is handled apart: a channel chosen for it goes
 * through RecordDisplay::SelectChannel, as a selector click would, while other plots are set on
 * the chart directly. The chooser is made on first use and held by a QPointer, so it is made again
 * if it has been destroyed.
 */
#include "analysis/chart_analysis.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QToolTip>
#include <algorithm>

#include <qcustomplot.h>

#include "analysis/channel_chooser.h"
#include "analysis/chart_saving.h"
#include "analysis/xy_plot_dialog.h"
#include "chart/chart_panel.h"
#include "common/screen_placement.h"
#include "open/open_session.h"
#include "window/channel_grid.h"
#include "window/navigator.h"
#include "window/record_display.h"

namespace corvane::ui {

namespace {

// An index outside the table falls back to the bare number, so a message can always name the
// channel.
QString ChannelName(int channel) {
  if (channel < 0 || channel >= kChannelSlots) return QString::number(channel);
  const std::string_view name = ChannelTable[static_cast<std::size_t>(channel)].name;
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

ChartAnalysis::ChartAnalysis(Needs needs, QObject* parent) : QObject(parent), needs_(std::move(needs)) {
  // The menu deletes itself when closed. popup takes screen coordinates, so the point is mapped
  // from the plot widget's.
  connect(&needs_.chart, &ChartPanel::ContextMenuRequested, this, [this](QPoint point, int plot) {
    QMenu* menu = ContextMenu(plot, point);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(needs_.chart.Plot()->mapToGlobal(point));
  });
}

QMenu* ChartAnalysis::ContextMenu(int plot, QPoint point) {
  ChartPanel& chart = needs_.chart;
  // Right-clicking a plot first makes it current, so the chooser and Ctrl+click act on the plot
  // under the pointer. With -1, the current plot stays.
  if (plot >= 0) chart.SetCurrentPlot(plot);
  auto* menu = new QMenu(&needs_.window);
  menu->setObjectName("ChartMenu");
  chart.Readout().AddActions(*menu, point);
  menu->addSeparator();
  menu->addAction("&Chart Channel…", this, &ChartAnalysis::ShowChooser);
  menu->addAction("&Fit Values to View", this, &ChartAnalysis::FitValuesToView);
  menu->addSeparator();
  // Items that would be refused are disabled here. AddPlot and RemovePlot still check for
  // themselves because they are public and can be called without this menu.
  menu->addAction("&Add Plot", this, &ChartAnalysis::AddPlot)->setEnabled(chart.PlotCount() < ChartPanel::kMostPlots);
  menu->addAction("&Remove Plot", this, &ChartAnalysis::RemovePlot)->setEnabled(chart.PlotCount() > 1);
  return menu;
}

void ChartAnalysis::AddPlot() {
  if (!needs_.chart.AddPlot()) {
    Refuse(QString("The chart holds %1 plots at most").arg(ChartPanel::kMostPlots));
    return;
  }
  ShowChooser();
}

void ChartAnalysis::RemovePlot() {
  ChartPanel& chart = needs_.chart;
  if (chart.PlotCount() < 2) {
    Refuse("The first plot stays");
    return;
  }
  // Plot 0 is never removed: when it is current, the lowest plot goes instead. For example, with
  // three plots and plot 0 current, plot 2 is removed.
  chart.RemovePlot(chart.CurrentPlot() > 0 ? chart.CurrentPlot() : chart.PlotCount() - 1);
}

void ChartAnalysis::FitValuesToView() { needs_.chart.FitValuesToView(); }

void ChartAnalysis::ShowChooser() {
  ChannelChooser& chooser = Chooser();
  // The chooser is placed only when hidden, so one the user has moved stays where it is.
  if (!chooser.isVisible()) PlaceOnScreenOf(chooser, needs_.window);
  chooser.show();
  chooser.raise();
  chooser.activateWindow();
  // Focus and selection go to the filter line, so typing replaces the previous filter at once.
  chooser.FilterLine()->setFocus();
  chooser.FilterLine()->selectAll();
}

XyPlotDialog* ChartAnalysis::ShowXyPlot() {
  const auto& store = needs_.session.Store();
  // The dialog deletes itself on closing, so the returned pointer is valid only until then.
  auto* dialog = new XyPlotDialog(store, store->RecordCount(), &needs_.window);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  PlaceOnScreenOf(*dialog, needs_.window);
  dialog->show();
  return dialog;
}

void ChartAnalysis::SaveChartPicture() {
  const QString path = AskAndSaveChartPicture(&needs_.window, needs_.chart);
  // An empty path means cancelled or failed; the save functions report failures themselves.
  if (!path.isEmpty()) needs_.navigator.SetStatus(path + " has been written");
}

void ChartAnalysis::SaveChartData() {
  const QString path = AskAndSaveChartSeries(&needs_.window, needs_.chart);
  if (!path.isEmpty()) needs_.navigator.SetStatus(path + " has been written");
}

ChannelChooser& ChartAnalysis::Chooser() {
  if (!chooser_) {
    chooser_ = new ChannelChooser(&needs_.window);
    connect(chooser_, &ChannelChooser::ChannelChosen, this, &ChartAnalysis::OnChannelChosen);
  }
  return *chooser_;
}

// With `add`, the channel joins the current plot. Otherwise plot 0 goes through the display, and
// any other plot has its channel replaced, with a refusal reported.
void ChartAnalysis::OnChannelChosen(int channel, bool add) {
  const int plot = needs_.chart.CurrentPlot();
  if (add)
    AddChannel(channel);
  else if (plot > 0 && !needs_.chart.SetPlotChannel(plot, channel))
    Refuse("Nothing is charted yet");
  else if (plot == 0)
    needs_.display.SelectChannel(channel);
}

void ChartAnalysis::OnSelectorClicked(int channel) {
  if (!QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier)) {
    needs_.display.SelectChannel(channel);
    return;
  }
  AddChannel(channel);
  // The grid shows the drawn channel's selection again after a Ctrl+click.
  needs_.grid.ShowSelection(needs_.display.SelectedChannel());
}

bool ChartAnalysis::AddChannel(int channel) {
  const int plot = needs_.chart.CurrentPlot();
  // The plot's channels are read before the attempt, so a refusal can be explained from the state
  // the attempt saw. The checks run in order: duplicate first, then a full plot, else the default
  // text.
  const std::vector<int> charted = needs_.chart.PlotChannels(plot);
  if (needs_.chart.AddChannel(plot, channel)) return true;
  QString why = "Nothing is charted yet";
  if (std::find(charted.begin(), charted.end(), channel) != charted.end())
    why = "That channel is charted already";
  else if (charted.size() >= ChartPanel::kMostChannels)
    why = QString("A plot holds %1 channels at most: %2 was not added; add a plot or chart it instead")
              .arg(ChartPanel::kMostChannels)
              .arg(ChannelName(channel));
  Refuse(why);
  return false;
}

// Said at the pointer and in the status line, which keeps it in the message log.
void ChartAnalysis::Refuse(const QString& why) {
  // The tool tip appears at the pointer's current position, which need not lie over the chart.
  QToolTip::showText(QCursor::pos(), why, &needs_.window);
  needs_.navigator.SetStatus(why, StatusKind::Warning);
}

}  // namespace corvane::ui
