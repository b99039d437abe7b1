#include "analysis/chart_analysis.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QToolTip>
#include <algorithm>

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

ChartAnalysis::ChartAnalysis(Needs needs, QObject* parent) : QObject(parent), needs_(std::move(needs)) {}

void ChartAnalysis::ShowChooser() {
  ChannelChooser& chooser = Chooser();
  if (!chooser.isVisible()) PlaceOnScreenOf(chooser, needs_.window);
  chooser.show();
  chooser.raise();
  chooser.activateWindow();
  chooser.FilterLine()->setFocus();
  chooser.FilterLine()->selectAll();
}

XyPlotDialog* ChartAnalysis::ShowXyPlot() {
  const auto& store = needs_.session.Store();
  auto* dialog = new XyPlotDialog(store, store->RecordCount(), &needs_.window);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  PlaceOnScreenOf(*dialog, needs_.window);
  dialog->show();
  return dialog;
}

void ChartAnalysis::SaveChartPicture() {
  const QString path = AskAndSaveChartPicture(&needs_.window, needs_.chart);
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

void ChartAnalysis::OnChannelChosen(int channel, bool add) {
  if (add)
    AddChannel(channel);
  else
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
  const std::vector<int> charted = needs_.chart.ChartedChannels();
  if (needs_.chart.AddChannel(channel)) return true;
  QString why = "Nothing is charted yet";
  if (std::find(charted.begin(), charted.end(), channel) != charted.end())
    why = "That channel is charted already";
  else if (charted.size() >= ChartPanel::kMostChannels)
    why = QString("The chart holds %1 channels at most").arg(ChartPanel::kMostChannels);
  QToolTip::showText(QCursor::pos(), why, &needs_.window);
  return false;
}

}  // namespace corvane::ui
