/*
 * Saves the chart as a PNG or SVG picture, or its charted series as CSV, each asked for through a
 * file dialog that starts in the folder last used for that kind. A picture is drawn from the live
 * QCustomPlot. PictureLook restyles the plot for the picture's size while it lives, and its
 * destructor puts fonts, margins and marker back. DrawTitledPlot paints the lines from
 * ChartPictureTitle above the plot. The bytes are made fully in memory and only then handed to
 * WriteFileAtomically, so a failed drawing writes no file. Errors come back as text, where empty
 * means success.
 */
#include "analysis/chart_saving.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLocale>
#include <QMessageBox>
#include <QSettings>
#include <QSpinBox>
#include <QSvgGenerator>
#include <algorithm>
#include <set>
#include <sstream>
#include <vector>

#include <qcustomplot.h>

#include "channel_table.h"
#include "chart/chart_panel.h"
#include "common/local_path.h"
#include "common/screen_placement.h"
#include "common/user_settings.h"
#include "output_file.h"
#include "series_csv.h"

namespace corvane::ui {

namespace {

// The kinds of saved file whose folders are remembered apart.
const QString kPictureKind = QStringLiteral("chartPicture");
const QString kDataKind = QStringLiteral("chartData");

// Returns empty on success, otherwise the writer's error text decoded from the local 8-bit
// encoding.
QString Written(const QString& path, const std::function<void(std::ostream&)>& write) {
  const WriteResult result = WriteFileAtomically(LocalPath(path), write);
  return result.ok ? QString() : QString::fromLocal8Bit(result.error);
}

using Draw = std::function<void(QCPPainter&)>;

// The view box equals the size, so one drawing unit is one pixel of the picture.
QByteArray SvgOf(QSize size, int dotsPerInch, const QString& title, const Draw& draw) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  // The plot measures its text at the screen's resolution: the picture draws it at the same.
  svg.setResolution(dotsPerInch);
  svg.setOutputDevice(&buffer);
  svg.setSize(size);
  svg.setViewBox(QRect(QPoint(0, 0), size));
  svg.setTitle(title);
  QCPPainter painter;
  // An empty array stands for failure; SavePicture turns it into a message.
  if (!painter.begin(&svg)) return {};
  draw(painter);
  painter.end();
  return buffer.data();
}

QByteArray PngOf(QSize size, const Draw& draw) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  // A size too large to allocate gives a null image and so an empty result.
  if (image.isNull()) return {};
  // A new QImage's pixels are undefined, so it is filled white before drawing.
  image.fill(Qt::white);
  {
    QCPPainter painter;
    if (!painter.begin(&image)) return {};
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    draw(painter);
  }
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return {};
  return buffer.data();
}

QString SavePicture(const QCustomPlot& plot, const QString& path, QSize size, const QString& title, const Draw& draw) {
  // The format follows the extension alone: any path not ending in ".svg", in any case, becomes
  // PNG.
  const bool svg = path.endsWith(".svg", Qt::CaseInsensitive);
  const QByteArray bytes = svg ? SvgOf(size, plot.logicalDpiY(), title, draw) : PngOf(size, draw);
  if (bytes.isEmpty()) return QString("the picture of %1 x %2 pixels could not be drawn").arg(size.width()).arg(size.height());
  return Written(path, [&](std::ostream& out) { out.write(bytes.constData(), bytes.size()); });
}

// Text in a picture reads at its size: at least 12 pixels, more in a large one.
int PictureTextPixels(QSize size) { return std::max(12, std::min(size.width() / 80, size.height() / 40)); }

QFont SizedFont(QFont font, int pixels, bool bold = false) {
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

// The live plot dressed for the picture while this lives: axis text at the
// picture's size, margins that make room for it (the screen's leave room
// for "B" and "T", which the picture has not), the marker as asked for.
class PictureLook {
 public:
  // Everything changed here is saved first: each axis rect's auto-margin sides, margins and
  // minimum margins, each axis's two fonts, the legend's and its items' fonts, and the marked
  // record. The minimum margins are the text size left and right and half of it top and bottom.
  // Without the marker, the marked record is set to 0 until the look ends.
  PictureLook(ChartPanel& chart, int textPixels, bool marker) : chart_(chart), marked_(chart.MarkedRecord()) {
    QCustomPlot& plot = *chart.Plot();
    for (QCPAxisRect* rect : plot.axisRects()) {
      rects_.push_back({rect, rect->autoMargins(), rect->margins(), rect->minimumMargins()});
      rect->setAutoMargins(QCP::msAll);
      rect->setMinimumMargins(QMargins(textPixels, textPixels / 2, textPixels, textPixels / 2));
      for (QCPAxis* axis : rect->axes()) {
        axes_.push_back({axis, axis->tickLabelFont(), axis->labelFont()});
        axis->setTickLabelFont(SizedFont(axis->tickLabelFont(), textPixels));
        axis->setLabelFont(SizedFont(axis->labelFont(), textPixels));
      }
    }
    if (QCPLegend* legend = plot.legend) {
      legendFont_ = legend->font();
      legend->setFont(SizedFont(legendFont_, textPixels));
      for (int item = 0; item < legend->itemCount(); ++item)
        if (auto* text = qobject_cast<QCPAbstractLegendItem*>(legend->item(item))) {
          legendItemFonts_.emplace_back(text, text->font());
          text->setFont(SizedFont(text->font(), textPixels));
        }
    }
    if (!marker) chart.SetMarker(0);
  }
  // Auto-margin sides are restored before the margins, so the saved fixed margins are the ones
  // that remain. The marker is reset only if it changed, and the replot is queued so the screen
  // shows the restored look.
  ~PictureLook() {
    for (const AxisLook& look : axes_) {
      look.axis->setTickLabelFont(look.tickFont);
      look.axis->setLabelFont(look.labelFont);
    }
    for (const RectLook& look : rects_) {
      look.rect->setAutoMargins(look.autoSides);
      look.rect->setMinimumMargins(look.minimum);
      look.rect->setMargins(look.margins);
    }
    if (QCPLegend* legend = chart_.Plot()->legend) {
      legend->setFont(legendFont_);
      for (const auto& [item, font] : legendItemFonts_) item->setFont(font);
    }
    if (chart_.MarkedRecord() != marked_) chart_.SetMarker(marked_);
    chart_.Plot()->replot(QCustomPlot::rpQueuedReplot);
  }
  // A copy would restore the plot a second time.
  PictureLook(const PictureLook&) = delete;
  PictureLook& operator=(const PictureLook&) = delete;

 private:
  struct AxisLook {
    QCPAxis* axis;
    QFont tickFont, labelFont;
  };
  struct RectLook {
    QCPAxisRect* rect;
    QCP::MarginSides autoSides;
    QMargins margins, minimum;
  };
  ChartPanel& chart_;
  std::int64_t marked_;
  std::vector<AxisLook> axes_;
  std::vector<RectLook> rects_;
  QFont legendFont_;
  std::vector<std::pair<QCPAbstractLegendItem*, QFont>> legendItemFonts_;
};

// The title lines centred at the top, the plot below them.
void DrawTitledPlot(QCPPainter& painter, QCustomPlot& plot, QSize size, const QStringList& title, int textPixels) {
  // For example, with 20-pixel text the first, bold line is drawn 24 pixels high starting at y =
  // 10. Each line then moves down by its font's height plus 2, and 10 more pixels separate the
  // title from the plot.
  int top = textPixels / 2;
  painter.setPen(Qt::black);
  for (qsizetype line = 0; line < title.size(); ++line) {
    const QFont font = line == 0 ? SizedFont(plot.font(), textPixels + 4, true) : SizedFont(plot.font(), textPixels);
    painter.setFont(font);
    const int height = QFontMetrics(font).height();
    painter.drawText(QRect(0, top, size.width(), height), Qt::AlignHCenter | Qt::AlignVCenter, title[line]);
    top += height + 2;
  }
  top += textPixels / 2;
  // A border of half a letter keeps the outermost labels off the picture's edges.
  const int border = textPixels / 2;
  painter.save();
  painter.translate(border, top);
  // max(1, …) keeps the plot's size positive when the title leaves no room.
  plot.toPainter(&painter, std::max(1, size.width() - 2 * border), std::max(1, size.height() - top - border));
  painter.restore();
}

QString Trimmed(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed(); }

// The first and last time stamps of the records in view, their positions
// and the stations that received them (the first few).
QString ViewLine(const Records& records, const std::vector<PositionRange>& runs) {
  // With no runs in view the line is empty, and ChartPictureTitle drops it.
  if (runs.empty()) return {};
  QString first, last;
  std::set<std::string> stations;
  constexpr std::size_t kStationsNamed = 4;
  for (const PositionRange& run : runs)
    for (int position = run.first; position <= run.last; ++position) {
      const TelemetryRecord record = records.At(position);
      if (const QString utc = Trimmed(record.Utc()); !utc.isEmpty()) {
        if (first.isEmpty()) first = utc;
        last = utc;
      }
      // A std::set keeps the stations unique and sorted. Inserting stops once it holds five, so it
      // holds the first five distinct stations met, and the fifth is later shown as "…" to say
      // there are more.
      if (!record.Station().empty() && stations.size() <= kStationsNamed) stations.insert(record.Station());
    }
  // The range spans the first run's first record to the last run's last. For example, runs 10–20
  // and 40–55 give "records 10–55", though records 21–39 are not in view.
  QString line = QString("records %1\u2013%2").arg(runs.front().first).arg(runs.back().last);
  if (!first.isEmpty()) line = QString("%1 \u2013 %2, %3").arg(first, last, line);
  if (!stations.empty()) {
    QStringList names;
    for (const std::string& station : stations) names << QString::fromStdString(station);
    if (names.size() > static_cast<qsizetype>(kStationsNamed)) names.back() = "\u2026";
    line += QString(names.size() == 1 ? ", station %1" : ", stations %1").arg(names.join(", "));
  }
  return line;
}

}  // namespace

QStringList ChartPictureTitle(const ChartPanel& chart) {
  QStringList channels;
  // Channels of every plot are listed, with the unit in parentheses when there is one. Indices
  // that FindChannel does not know are skipped.
  for (const int index : chart.ChannelsOfAllPlots())
    if (const Channel* channel = FindChannel(index)) {
      const QString name = QString::fromUtf8(channel->name.data(), static_cast<qsizetype>(channel->name.size()));
      const QString unit = QString::fromUtf8(channel->unit.data(), static_cast<qsizetype>(channel->unit.size()));
      channels << (unit.isEmpty() ? name : QString("%1 (%2)").arg(name, unit));
    }
  QStringList lines{channels.join(", ")};
  const std::shared_ptr<const Records> records = chart.ChartedRecords();
  if (records)
    if (const QString view = ViewLine(*records, chart.ShownRuns()); !view.isEmpty()) lines << view;
  return lines;
}

QString SaveChartPicture(ChartPanel& chart, const QString& path, const ChartPictureChoice& choice) {
  const QStringList title = ChartPictureTitle(chart);
  const int textPixels = PictureTextPixels(choice.size);
  // `look` lives until the function returns, so the plot is restored only after the picture has
  // been drawn and written.
  const PictureLook look(chart, textPixels, choice.marker);
  // An SVG carries the title lines joined into one line by an em dash.
  return SavePicture(*chart.Plot(), path, choice.size, title.join(" \u2014 "), [&](QCPPainter& painter) {
    DrawTitledPlot(painter, *chart.Plot(), choice.size, title, textPixels);
  });
}

// This overload draws the bare plot at `size` under a fixed title, without restyling it.
QString SaveChartPicture(QCustomPlot& plot, const QString& path, QSize size) {
  return SavePicture(plot, path, size, "Corvane chart",
                     [&](QCPPainter& painter) { plot.toPainter(&painter, size.width(), size.height()); });
}

QString SaveChartSeries(const ChartPanel& chart, const QString& path) {
  const std::shared_ptr<const Records> records = chart.ChartedRecords();
  if (!records) return QString("nothing is charted");
  // QChar::toLatin1 gives 0 for a separator with no Latin-1 form, and '.' is used then.
  const char point = QLocale().decimalPoint().at(0).toLatin1();
  return Written(path, [&](std::ostream& out) {
    WriteSeriesCsv(out, *records, chart.ChannelsOfAllPlots(), chart.ShownRuns(), point ? point : '.');
  });
}

QString AskAndSaveChartPicture(QWidget* parent, ChartPanel& chart) {
  const std::unique_ptr<QSettings> settings = UserWindowSettings();
  QString filter;
  const QString path = QFileDialog::getSaveFileName(parent, "Save Chart Picture",
                                                    SaveStartPath(*settings, kPictureKind, "chart.png"),
                                                    "PNG picture (*.png);;SVG picture (*.svg)", &filter);
  // A cancelled file dialog returns empty before any folder is remembered.
  if (path.isEmpty()) return {};
  // The folder is remembered as soon as a path is chosen, even if the size question is then
  // cancelled.
  RememberSaveFolder(*settings, kPictureKind, path);
  QDialog ask(parent);
  ask.setWindowTitle("Picture Size");
  auto* width = new QSpinBox(&ask);
  auto* height = new QSpinBox(&ask);
  width->setRange(100, 10000);
  height->setRange(100, 10000);
  // The suggested size is twice the plot widget's on screen, kept within the spin boxes' range of
  // 100 to 10000.
  width->setValue(chart.Plot()->width() * 2);
  height->setValue(chart.Plot()->height() * 2);
  auto* form = new QFormLayout(&ask);
  form->addRow("Width (pixels):", width);
  form->addRow("Height (pixels):", height);
  auto* marker = new QCheckBox("Draw the shown record's &marker", &ask);
  marker->setObjectName("PictureMarker");
  form->addRow(marker);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, &ask);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
  form->addRow(buttons);
  if (parent) PlaceOnScreenOf(ask, *parent);
  if (ask.exec() != QDialog::Accepted) return {};
  const QString error =
      SaveChartPicture(chart, path, ChartPictureChoice{QSize(width->value(), height->value()), marker->isChecked()});
  if (error.isEmpty()) return path;
  // The error is shown here, and empty is returned so the caller posts no status.
  QMessageBox::warning(parent, "Error", QString("%1 could not be written: %2").arg(path, error));
  return {};
}

QString AskAndSaveChartSeries(QWidget* parent, const ChartPanel& chart) {
  const std::unique_ptr<QSettings> settings = UserWindowSettings();
  const QString path = QFileDialog::getSaveFileName(parent, "Save Chart Data",
                                                    SaveStartPath(*settings, kDataKind, "chart.csv"), "CSV file (*.csv)");
  if (path.isEmpty()) return {};
  RememberSaveFolder(*settings, kDataKind, path);
  const QString error = SaveChartSeries(chart, path);
  if (error.isEmpty()) return path;
  QMessageBox::warning(parent, "Error", QString("%1 could not be written: %2").arg(path, error));
  return {};
}

}  // namespace corvane::ui
