// Saving the chart: the plot alone as a PNG or SVG picture at a size of the
// user's choice, and the charted series of the records in view as CSV. Both
// go through a temporary file, so a failure leaves whatever was there.
#pragma once

#include <QSize>
#include <QString>

class QCustomPlot;
class QWidget;

namespace corvane::ui {

class ChartPanel;

// Writes the picture; the format follows the name's ending (".svg", else
// PNG). Gives the system's reason on failure, nothing on success.
QString SaveChartPicture(QCustomPlot& plot, const QString& path, QSize size);
// Writes the series in view of every charted channel.
QString SaveChartSeries(const ChartPanel& chart, const QString& path);

// Asks for a file and a size and saves the picture; says on `parent`'s
// behalf what went wrong. Gives the path written, or nothing.
QString AskAndSaveChartPicture(QWidget* parent, ChartPanel& chart);
QString AskAndSaveChartSeries(QWidget* parent, const ChartPanel& chart);

}  // namespace corvane::ui
