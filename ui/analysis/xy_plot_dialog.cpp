/*
 * Draws one channel's values against another's as a scatter of discs over records 1..count of a
 * shared record store. Two editable choice boxes list the channels that hold a field, each item
 * carrying its channel index as data. A change of either box calls Redraw, which rebuilds the
 * points with MakeXyPoints, labels the axes with the boxes' texts, rescales, and writes a record
 * count into the note under the plot. A double click on the plot rescales to all points again
 * after a drag or zoom.
 */
#include "analysis/xy_plot_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>
#include <vector>

#include <qcustomplot.h>

namespace corvane::ui {

namespace {

constexpr int kDefaultX = kIlluminationChannel;
constexpr int kDefaultY = kDefaultChartChannel;

// Name and unit are read by data and size, not up to a terminator; a channel named "Battery" with
// unit "V" gives "Battery [V]", and one without a unit gives just its name.
QString ChannelLabel(const Channel& c) {
  QString label = QString::fromLatin1(c.name.data(), static_cast<qsizetype>(c.name.size()));
  if (!c.unit.empty()) label += QString(" [%1]").arg(QString::fromLatin1(c.unit.data(), static_cast<qsizetype>(c.unit.size())));
  return label;
}

// Only channels whose HoldsField is true are listed; the item data is the channel index, which
// Redraw reads back and SetChannels looks up with findData.
QComboBox* ChannelChoice(QWidget* parent, const QString& name) {
  auto* choice = new QComboBox(parent);
  choice->setObjectName(name);
  for (const Channel& c : ChannelTable)
    if (c.HoldsField()) choice->addItem(ChannelLabel(c), c.index);
  // Typing a part of a name finds it.
  choice->setEditable(true);
  // Typed text never becomes a new item, so the list always stays the channel table's.
  choice->setInsertPolicy(QComboBox::NoInsert);
  // A label matches when it contains the typed text anywhere, not only at its start.
  choice->completer()->setFilterMode(Qt::MatchContains);
  choice->completer()->setCompletionMode(QCompleter::PopupCompletion);
  return choice;
}

}  // namespace

// Copies count values of each channel, starting at record 1, then keeps only the pairs where both
// values are finite, so x and y stay the same length and aligned. For example, xs {1, NaN, 3} and
// ys {2, 5, inf} give x {1}, y {2} and leftOut 2.
XyPoints MakeXyPoints(const Records& records, std::int64_t count, int x, int y) {
  XyPoints points;
  // A negative count becomes zero here, so the buffer size cannot wrap to a huge unsigned value.
  std::vector<double> xs(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
  std::vector<double> ys(xs.size());
  records.CopyChannel(x, 1, xs);
  records.CopyChannel(y, 1, ys);
  points.x.reserve(static_cast<qsizetype>(xs.size()));
  points.y.reserve(static_cast<qsizetype>(xs.size()));
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) {
      ++points.leftOut;
      continue;
    }
    points.x.append(xs[i]);
    points.y.append(ys[i]);
  }
  return points;
}

XyPlotDialog::XyPlotDialog(std::shared_ptr<const Records> records, std::int64_t count, QWidget* parent)
    : QDialog(parent), records_(std::move(records)), count_(count) {
  setObjectName("XyPlot");
  setWindowTitle("X-Y Plot");
  xChoice_ = ChannelChoice(this, "XChannel");
  yChoice_ = ChannelChoice(this, "YChannel");
  plot_ = new QCustomPlot(this);
  plot_->setObjectName("XyChart");
  plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  plot_->addGraph();
  plot_->graph(0)->setLineStyle(QCPGraph::lsNone);
  plot_->graph(0)->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, QColor(36, 84, 160), 3));
  connect(plot_, &QCustomPlot::mouseDoubleClick, this, [this] {
    plot_->rescaleAxes();
    plot_->replot();
  });
  note_ = new QLabel(this);
  note_->setObjectName("XyNote");
  auto* choices = new QHBoxLayout;
  choices->addWidget(new QLabel("X:", this));
  choices->addWidget(xChoice_, 1);
  choices->addWidget(new QLabel("Y:", this));
  choices->addWidget(yChoice_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(choices);
  layout->addWidget(plot_, 1);
  layout->addWidget(note_);
  resize(640, 520);
  // The boxes are connected only after this, so filling them and setting them up never calls
  // Redraw before the plot and note exist.
  SetChannels(kDefaultX, kDefaultY);
  connect(xChoice_, &QComboBox::currentIndexChanged, this, &XyPlotDialog::Redraw);
  connect(yChoice_, &QComboBox::currentIndexChanged, this, &XyPlotDialog::Redraw);
}

void XyPlotDialog::SetChannels(int x, int y) {
  {
    const QSignalBlocker blockX(xChoice_);
    const QSignalBlocker blockY(yChoice_);
    // findData gives -1 for an index that is not listed, which leaves that box with no item
    // chosen.
    xChoice_->setCurrentIndex(xChoice_->findData(x));
    yChoice_->setCurrentIndex(yChoice_->findData(y));
  }
  Redraw();
}

QString XyPlotDialog::Note() const { return note_->text(); }

void XyPlotDialog::Redraw() {
  const int x = xChoice_->currentData().toInt();
  const int y = yChoice_->currentData().toInt();
  // Without records, the plot is emptied and the note reads "0 records".
  const XyPoints points = records_ ? MakeXyPoints(*records_, count_, x, y) : XyPoints{};
  plot_->graph(0)->setData(points.x, points.y);
  plot_->xAxis->setLabel(xChoice_->currentText());
  plot_->yAxis->setLabel(yChoice_->currentText());
  plot_->rescaleAxes();
  // For example, "1200 records, 3 left out (a value not finite)".
  QString note = QString("%1 records").arg(points.x.size());
  if (points.leftOut > 0) note += QString(", %1 left out (a value not finite)").arg(points.leftOut);
  note_->setText(note);
  plot_->replot();
}

}  // namespace corvane::ui
