/*
 * Computes statistics for channels over chosen runs of records and shows them as one table row per
 * channel, with a joined text and a tooltip. ChannelStatistics copies every non-empty run's values
 * into one buffer and hands it to ComputeStatistics. It then maps the minimum and maximum indices
 * back to record positions. Update does this for each channel, feeding both StatisticsText and
 * SetRow, and Clear empties rows, text and tooltip.
 */
#include "chart/chart_statistics_line.h"

#include <QHeaderView>
#include <QLocale>

#include "value_text.h"

namespace corvane::ui {

SeriesStatistics ChannelStatistics(const Records& records, int channel, const std::vector<PositionRange>& runs) {
  std::vector<PositionRange> filled;
  std::int64_t total = 0;
  for (const PositionRange& run : runs) {
    // A run whose last lies below its first is empty and is left out, so it adds nothing to total
    // or to the mapping below.
    if (run.last < run.first) continue;
    filled.push_back(run);
    total += run.last - run.first + 1;
  }
  // Runs lie end to end in this buffer. For runs 10..12 and 20..21 there are five values: indices
  // 0..2 hold records 10..12, and 3..4 hold 20..21.
  std::vector<double> values(static_cast<std::size_t>(total));
  std::size_t at = 0;
  for (const PositionRange& run : filled) {
    const auto n = static_cast<std::size_t>(run.last - run.first + 1);
    // Each run fills its own slice, starting where the previous run ended.
    records.CopyChannel(channel, run.first, std::span<double>(values).subspan(at, n));
    at += n;
  }
  SeriesStatistics statistics = ComputeStatistics(values);
  // Indices into the values become record positions.
  const auto position = [&filled](std::int64_t index) -> std::int64_t {
    // A negative index, or one past every run, becomes -1.
    if (index < 0) return -1;
    for (const PositionRange& run : filled) {
      const std::int64_t length = run.last - run.first + 1;
      // With the runs above, index 3 is not below 3, so it drops to 0 in the second run and gives
      // record 20.
      if (index < length) return run.first + index;
      index -= length;
    }
    return -1;
  };
  statistics.minimumAt = position(statistics.minimumAt);
  statistics.maximumAt = position(statistics.maximumAt);
  return statistics;
}

QString StatisticsText(int channel, const SeriesStatistics& s, const QString& decimalPoint) {
  const Channel& c = ChannelTable[static_cast<std::size_t>(channel)];
  // ChannelValueText gets only the first character of the decimal point, as Latin-1; an empty one
  // falls back to '.'.
  const char point = decimalPoint.isEmpty() ? '.' : decimalPoint.at(0).toLatin1();
  const auto value = [&](double v) { return QString::fromStdString(ChannelValueText(c, v, point)); };
  const auto general = [&](double v) {
    // The mean and the standard deviation use four significant digits rather than the channel's
    // own format.
    QString text = QString::number(v, 'g', 4);
    if (decimalPoint != QLatin1String(".")) text.replace(QLatin1Char('.'), decimalPoint);
    return text;
  };
  QString text = QString::fromUtf8(c.name.data(), static_cast<qsizetype>(c.name.size())) + ": ";
  if (s.count == 0) {
    text += "no values";
  } else {
    text += QString("%1 values, min %2 (#%3), max %4 (#%5), mean %6, sd %7")
                .arg(s.count)
                .arg(value(s.minimum))
                .arg(s.minimumAt)
                .arg(value(s.maximum))
                .arg(s.maximumAt)
                .arg(general(s.mean))
                .arg(general(s.standardDeviation));
  }
  // The non-finite count is added even when there are no values.
  if (s.nonFinite > 0) text += QString(", %1 not finite").arg(s.nonFinite);
  return text;
}

namespace {

const QStringList kHeadings{"Channel", "Unit", "Count", "Min", "Max", "Mean", "SD", "Not finite"};

QString Latin1(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

ChartStatisticsLine::ChartStatisticsLine(QWidget* parent) : QTableWidget(0, static_cast<int>(kHeadings.size()), parent) {
  setObjectName("ChartStatistics");
  setHorizontalHeaderLabels(kHeadings);
  verticalHeader()->hide();
  // Each row is one line of the font plus 2 pixels, and HeightFor counts rows at this size.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 2);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setFocusPolicy(Qt::NoFocus);  // the record keys stay with the chart
}

int ChartStatisticsLine::HeightFor(int rows) const {
  // The header, then `rows` rows, then the frame on both sides.
  return horizontalHeader()->sizeHint().height() + rows * verticalHeader()->defaultSectionSize() + 2 * frameWidth();
}

void ChartStatisticsLine::Update(const Records& records, const std::vector<int>& channels,
                                 const std::vector<PositionRange>& runs) {
  const QString point = QLocale().decimalPoint();
  QStringList parts;
  // Rows beyond the channel count are dropped and new ones start empty; SetRow fills every one.
  setRowCount(static_cast<int>(channels.size()));
  for (std::size_t row = 0; row < channels.size(); ++row) {
    const SeriesStatistics statistics = ChannelStatistics(records, channels[row], runs);
    parts << StatisticsText(channels[row], statistics, point);
    SetRow(static_cast<int>(row), channels[row], statistics, point);
  }
  // The text keeps everything on one line, while the tooltip gives each channel its own line.
  text_ = parts.join(QStringLiteral("  |  "));
  setToolTip(parts.join(QLatin1Char('\n')));
}

void ChartStatisticsLine::SetRow(int row, int channel, const SeriesStatistics& s, const QString& decimalPoint) {
  const Channel& c = ChannelTable[static_cast<std::size_t>(channel)];
  const char point = decimalPoint.isEmpty() ? '.' : decimalPoint.at(0).toLatin1();
  const auto value = [&](double v, std::int64_t at) {
    return QString("%1 (#%2)").arg(QString::fromStdString(ChannelValueText(c, v, point))).arg(at);
  };
  const auto general = [&](double v) {
    QString text = QString::number(v, 'g', 4);
    if (decimalPoint != QLatin1String(".")) text.replace(QLatin1Char('.'), decimalPoint);
    return text;
  };
  const bool any = s.count > 0;
  // With no values, the min, max, mean and SD cells stay empty, while count and not-finite always
  // show.
  const QStringList cells{Latin1(c.name),           Latin1(c.unit),
                          QString::number(s.count), any ? value(s.minimum, s.minimumAt) : QString(),
                          any ? value(s.maximum, s.maximumAt) : QString(),
                          any ? general(s.mean) : QString(),
                          any ? general(s.standardDeviation) : QString(),
                          QString::number(s.nonFinite)};
  for (int column = 0; column < cells.size(); ++column) {
    QTableWidgetItem* cell = item(row, column);
    // Cells are reused between Updates and created only where a row is new.
    if (!cell) setItem(row, column, cell = new QTableWidgetItem);
    cell->setText(cells[column]);
  }
}

void ChartStatisticsLine::Clear() {
  setRowCount(0);
  text_.clear();
  setToolTip({});
}

}  // namespace corvane::ui
