#include "view_menu.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QToolTip>
#include <algorithm>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include "channel_chooser.h"
#include "chart_panel.h"
#include "chart_saving.h"
#include "xy_plot_dialog.h"

namespace corvane::ui {

ViewMenu::ViewMenu(QMenuBar& bar, ChartPanel& chart, Hooks hooks, QWidget* window)
    : QObject(window), chart_(chart), hooks_(std::move(hooks)), window_(window) {
  // Before "Info", which stays last.
  menu_ = new QMenu("&View", &bar);
  menu_->setObjectName("MnuView");
  QAction* info = nullptr;
  for (QAction* action : bar.actions())
    if (action->objectName() == QLatin1String("MnuInfo")) info = action;
  bar.insertMenu(info, menu_);
  QAction* choose = menu_->addAction("&Chart Channel…");
  choose->setObjectName("MenuChartChannel");
  choose->setShortcut(Qt::CTRL | Qt::Key_L);
  connect(choose, &QAction::triggered, this, [this] {
    ChannelChooser& chooser = Chooser();
    chooser.show();
    chooser.raise();
    chooser.activateWindow();
    chooser.FilterLine()->setFocus();
    chooser.FilterLine()->selectAll();
  });
  statistics_ = menu_->addAction("&Statistics");
  statistics_->setObjectName("MenuChartStatistics");
  statistics_->setCheckable(true);
  connect(statistics_, &QAction::toggled, &chart_, &ChartPanel::SetStatisticsShown);
  timeAxis_ = menu_->addAction("&Time Axis");
  timeAxis_->setObjectName("MenuTimeAxis");
  timeAxis_->setCheckable(true);
  timeAxis_->setShortcut(Qt::CTRL | Qt::Key_T);
  connect(timeAxis_, &QAction::triggered, &chart_, &ChartPanel::SetTimeAxis);
  connect(&chart_, &ChartPanel::TimeAxisChanged, timeAxis_, &QAction::setChecked);
  menu_->addSeparator();
  QAction* xy = menu_->addAction("&X-Y Plot…");
  xy->setObjectName("MenuXyPlot");
  connect(xy, &QAction::triggered, this, &ViewMenu::ShowXyPlot);
  menu_->addSeparator();
  QAction* picture = menu_->addAction("Save Chart &Picture…");
  picture->setObjectName("MenuSaveChartPicture");
  connect(picture, &QAction::triggered, this, [this] {
    const QString path = AskAndSaveChartPicture(window_, chart_);
    if (!path.isEmpty()) hooks_.status(path + " has been written");
  });
  QAction* data = menu_->addAction("Save Chart &Data…");
  data->setObjectName("MenuSaveChartData");
  connect(data, &QAction::triggered, this, [this] {
    const QString path = AskAndSaveChartSeries(window_, chart_);
    if (!path.isEmpty()) hooks_.status(path + " has been written");
  });
}

XyPlotDialog* ViewMenu::ShowXyPlot() {
  auto* dialog = new XyPlotDialog(hooks_.store(), hooks_.recordCount(), window_);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->show();
  return dialog;
}

ChannelChooser& ViewMenu::Chooser() {
  if (!chooser_) {
    chooser_ = new ChannelChooser(window_);
    connect(chooser_, &ChannelChooser::ChannelChosen, this, &ViewMenu::OnChannelChosen);
  }
  return *chooser_;
}

void ViewMenu::OnChannelChosen(int channel, bool add) {
  if (add)
    AddChannel(channel);
  else
    hooks_.select(channel);
}

void ViewMenu::OnSelectorClicked(int channel) {
  if (!QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier)) {
    hooks_.select(channel);
    return;
  }
  AddChannel(channel);
  hooks_.restoreSelection();
}

bool ViewMenu::AddChannel(int channel) {
  const std::vector<int> charted = chart_.ChartedChannels();
  if (chart_.AddChannel(channel)) return true;
  QString why = "Nothing is charted yet";
  if (std::find(charted.begin(), charted.end(), channel) != charted.end())
    why = "That channel is charted already";
  else if (charted.size() >= ChartPanel::kMostChannels)
    why = QString("The chart holds %1 channels at most").arg(ChartPanel::kMostChannels);
  QToolTip::showText(QCursor::pos(), why, window_);
  return false;
}

}  // namespace corvane::ui
