#include "analysis/chart_saving.h"

#include <QBuffer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLocale>
#include <QMessageBox>
#include <QSpinBox>
#include <QSvgGenerator>
#include <sstream>

#include <qcustomplot.h>

#include "chart/chart_panel.h"
#include "common/local_path.h"
#include "output_file.h"
#include "series_csv.h"

namespace corvane::ui {

namespace {

QString Written(const QString& path, const std::function<void(std::ostream&)>& write) {
  const WriteResult result = WriteFileAtomically(LocalPath(path), write);
  return result.ok ? QString() : QString::fromLocal8Bit(result.error);
}

QByteArray SvgOf(QCustomPlot& plot, QSize size) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(size);
  svg.setViewBox(QRect(QPoint(0, 0), size));
  svg.setTitle("Corvane chart");
  QCPPainter painter;
  if (!painter.begin(&svg)) return {};
  plot.toPainter(&painter, size.width(), size.height());
  painter.end();
  return buffer.data();
}

QByteArray PngOf(QCustomPlot& plot, QSize size) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  if (!plot.toPixmap(size.width(), size.height()).save(&buffer, "PNG")) return {};
  return buffer.data();
}

}  // namespace

QString SaveChartPicture(QCustomPlot& plot, const QString& path, QSize size) {
  const bool svg = path.endsWith(".svg", Qt::CaseInsensitive);
  const QByteArray bytes = svg ? SvgOf(plot, size) : PngOf(plot, size);
  if (bytes.isEmpty()) return QString("the picture of %1 x %2 pixels could not be drawn").arg(size.width()).arg(size.height());
  return Written(path, [&](std::ostream& out) { out.write(bytes.constData(), bytes.size()); });
}

QString SaveChartSeries(const ChartPanel& chart, const QString& path) {
  const std::shared_ptr<const Records> records = chart.ChartedRecords();
  if (!records) return QString("nothing is charted");
  const char point = QLocale().decimalPoint().at(0).toLatin1();
  return Written(path, [&](std::ostream& out) {
    WriteSeriesCsv(out, *records, chart.ChartedChannels(), chart.ShownRuns(), point ? point : '.');
  });
}

QString AskAndSaveChartPicture(QWidget* parent, ChartPanel& chart) {
  QString filter;
  const QString path = QFileDialog::getSaveFileName(parent, "Save Chart Picture", "chart.png",
                                                    "PNG picture (*.png);;SVG picture (*.svg)", &filter);
  if (path.isEmpty()) return {};
  QDialog ask(parent);
  ask.setWindowTitle("Picture Size");
  auto* width = new QSpinBox(&ask);
  auto* height = new QSpinBox(&ask);
  width->setRange(100, 10000);
  height->setRange(100, 10000);
  width->setValue(chart.Plot()->width() * 2);
  height->setValue(chart.Plot()->height() * 2);
  auto* form = new QFormLayout(&ask);
  form->addRow("Width (pixels):", width);
  form->addRow("Height (pixels):", height);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, &ask);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
  form->addRow(buttons);
  if (ask.exec() != QDialog::Accepted) return {};
  const QString error = SaveChartPicture(*chart.Plot(), path, QSize(width->value(), height->value()));
  if (error.isEmpty()) return path;
  QMessageBox::warning(parent, "Error", QString("%1 could not be written: %2").arg(path, error));
  return {};
}

QString AskAndSaveChartSeries(QWidget* parent, const ChartPanel& chart) {
  const QString path = QFileDialog::getSaveFileName(parent, "Save Chart Data", "chart.csv", "CSV file (*.csv)");
  if (path.isEmpty()) return {};
  const QString error = SaveChartSeries(chart, path);
  if (error.isEmpty()) return path;
  QMessageBox::warning(parent, "Error", QString("%1 could not be written: %2").arg(path, error));
  return {};
}

}  // namespace corvane::ui
