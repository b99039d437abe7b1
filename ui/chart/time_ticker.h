// The ticks of the chart's time axis: a round step (seconds, minutes, hours
// or days) chosen for about seven ticks over the span in view, each tick on
// a multiple of the step counted from midnight UTC, and labels that say as
// much of the time as tells neighbouring ticks apart.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <qcustomplot.h>

namespace corvane::ui {

// The round step, in seconds, that puts about `ticks` ticks over `span`
// seconds: one of 1, 2, 5, 10, 15, 30 s; 1, 2, 5, 10, 15, 30 min; 1, 2, 3,
// 6, 12 h; 1, 2, 5, 10, 15, 30, 60, 90, 180 days and whole multiples of 365
// days beyond; below a second 1, 2 and 5 times a power of ten down to 1 ms.
double RoundTimeStep(double span, int ticks = 7);

// The labels of ticks `step` seconds apart (seconds since 1970 UTC, in
// ascending order), the first of them the first in view: hours and minutes,
// with seconds when the step is below a minute and their fraction below a
// second. When the ticks fall on more than one UTC day, the first label and
// the first of each day carry month and day ("06-10 00:00"); steps of a day
// and more give the date alone, with the year when the ticks fall in more
// than one year.
QStringList TimeTickLabels(const QVector<double>& ticks, double step);

// The ticker of `axis`, a bottom axis: a label that would reach past the
// right end of its axis rect by more than half a line is left out, so that
// what stands right of the rect (the chart's "T" and "B") stays clear.
class TimeTicker : public QCPAxisTicker {
 public:
  explicit TimeTicker(const QCPAxis* axis = nullptr);

 protected:
  double getTickStep(const QCPRange& range) override;
  int getSubTickCount(double tickStep) override;
  QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;
  QVector<QString> createLabelVector(const QVector<double>& ticks, const QLocale& locale, QChar formatChar,
                                     int precision) override;

 private:
  const QCPAxis* axis_;
  double step_ = 1;
  QCPRange range_;
};

}  // namespace corvane::ui
