// Saving the chart: a PNG or SVG picture at a size of the user's choice, and
// the charted series of the records in view as CSV. Both go through a
// temporary file, so a failure leaves whatever was there.
//
// The picture stands on its own: a title with the charted channels and
// their units, the time range of the records in view and the stations that
// received them, and axis labels sized for the picture rather than the
// screen. The record marker is left out unless asked for.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

class QCustomPlot;
class QWidget;

namespace corvane::ui {

class ChartPanel;

struct ChartPictureChoice {
  QSize size;
  bool marker = false;  // the red line of the shown record
};

// The picture's title lines: the channels with their units, then the time
// range in view (UTC) and the stations when the records name any.
QStringList ChartPictureTitle(const ChartPanel& chart);

// Writes the chart as the user saves it; the format follows the name's
// ending (".svg", else PNG), an SVG keeps its text as text. Gives the
// system's reason on failure, nothing on success.
QString SaveChartPicture(ChartPanel& chart, const QString& path, const ChartPictureChoice& choice);
// Writes the plot alone, as the screen shows it.
QString SaveChartPicture(QCustomPlot& plot, const QString& path, QSize size);
// Writes the series in view of every charted channel.
QString SaveChartSeries(const ChartPanel& chart, const QString& path);

// Asks for a file (starting in the folder last used for the kind), a size
// and whether to draw the marker, and saves; says on `parent`'s behalf what
// went wrong. Gives the path written, or nothing.
QString AskAndSaveChartPicture(QWidget* parent, ChartPanel& chart);
QString AskAndSaveChartSeries(QWidget* parent, const ChartPanel& chart);

}  // namespace corvane::ui
