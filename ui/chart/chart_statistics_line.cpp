#include "chart/chart_statistics_line.h"

#include <QLocale>

#include "value_text.h"

namespace corvane::ui {

SeriesStatistics ChannelStatistics(const Records& records, int channel, const std::vector<PositionRange>& runs) {
  std::vector<PositionRange> filled;
  std::int64_t total = 0;
  for (const PositionRange& run : runs) {
    if (run.last < run.first) continue;
    filled.push_back(run);
    total += run.last - run.first + 1;
  }
  std::vector<double> values(static_cast<std::size_t>(total));
  std::size_t at = 0;
  for (const PositionRange& run : filled) {
    const auto n = static_cast<std::size_t>(run.last - run.first + 1);
    records.CopyChannel(channel, run.first, std::span<double>(values).subspan(at, n));
    at += n;
  }
  SeriesStatistics statistics = ComputeStatistics(values);
  // Indices into the values become record positions.
  const auto position = [&filled](std::int64_t index) -> std::int64_t {
    if (index < 0) return -1;
    for (const PositionRange& run : filled) {
      const std::int64_t length = run.last - run.first + 1;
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
  const char point = decimalPoint.isEmpty() ? '.' : decimalPoint.at(0).toLatin1();
  const auto value = [&](double v) { return QString::fromStdString(ChannelValueText(c, v, point)); };
  const auto general = [&](double v) {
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
  if (s.nonFinite > 0) text += QString(", %1 not finite").arg(s.nonFinite);
  return text;
}

ChartStatisticsLine::ChartStatisticsLine(QWidget* parent) : QLabel(parent) {
  setObjectName("ChartStatistics");
  setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void ChartStatisticsLine::Update(const Records& records, const std::vector<int>& channels,
                                 const std::vector<PositionRange>& runs) {
  const QString point = QLocale().decimalPoint();
  QStringList parts;
  for (const int channel : channels) parts << StatisticsText(channel, ChannelStatistics(records, channel, runs), point);
  setText(parts.join(QStringLiteral("  |  ")));
  setToolTip(parts.join(QLatin1Char('\n')));
}

void ChartStatisticsLine::Clear() { clear(); }

}  // namespace corvane::ui
