// View > "X-Y Plot…": one channel against another over all records, as a
// scatter in a window of its own (e.g. a battery voltage against the
// illumination). Pairs with a value that is not finite are left out and
// counted.
#pragma once

#include <QDialog>
#include <QVector>
#include <cstdint>
#include <memory>

#include "records.h"

class QComboBox;
class QCustomPlot;
class QLabel;

namespace corvane::ui {

// The finite pairs (x of channel `x`, y of channel `y`) of records 1..count.
struct XyPoints {
  QVector<double> x;
  QVector<double> y;
  std::int64_t leftOut = 0;
};
XyPoints MakeXyPoints(const Records& records, std::int64_t count, int x, int y);

class XyPlotDialog : public QDialog {
  Q_OBJECT

 public:
  XyPlotDialog(std::shared_ptr<const Records> records, std::int64_t count, QWidget* parent = nullptr);

  void SetChannels(int x, int y);
  QCustomPlot* Plot() const { return plot_; }
  QString Note() const;

 private:
  void Redraw();

  std::shared_ptr<const Records> records_;
  std::int64_t count_;
  QComboBox* xChoice_;
  QComboBox* yChoice_;
  QCustomPlot* plot_;
  QLabel* note_;
};

}  // namespace corvane::ui
