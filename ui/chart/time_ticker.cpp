/*
 * Ticks a time axis given in seconds since 1970 UTC. getTickStep chooses a round step with
 * RoundTimeStep and stores it with the range. getSubTickCount looks up the sub ticks of that step.
 * createLabelVector then labels the ticks with TimeTickLabels, relying on the step and range
 * stored by getTickStep. Labels that would reach too far past the axis rect's right edge are
 * cleared.
 */
#include "chart/time_ticker.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "civil_date.h"

namespace corvane::ui {

namespace {

constexpr double kMinute = 60;
constexpr double kHour = 3600;
constexpr double kDay = 86400;
// A year is taken as 365 days, leap days not counted.
constexpr double kYear = 365 * kDay;

// A round step and the sub ticks between two of its ticks.
struct TimeStep {
  double seconds;
  int subTicks;
};

// Steps ascend. subTicks is the number of sub ticks between two ticks: 5 s with 4 gives one every
// second, and 15 min with 2 one every 5 min.
constexpr TimeStep kSteps[] = {
    {1, 1},           {2, 1},          {5, 4},           {10, 1},         {15, 2},         {30, 2},
    {kMinute, 3},     {2 * kMinute, 1}, {5 * kMinute, 4}, {10 * kMinute, 1}, {15 * kMinute, 2}, {30 * kMinute, 2},
    {kHour, 3},       {2 * kHour, 1},  {3 * kHour, 2},   {6 * kHour, 1},  {12 * kHour, 1}, {kDay, 3},
    {2 * kDay, 1},    {5 * kDay, 4},   {10 * kDay, 1},   {15 * kDay, 2},  {30 * kDay, 2},  {60 * kDay, 1},
    {90 * kDay, 2},   {180 * kDay, 1}, {kYear, 0},
};

// 1, 2 and 5 times a power of ten, from `unit` upwards, scaled by `unit`.
double DecimalStep(double ideal, double unit) {
  // Picks the candidate nearest on a log scale. For ideal 0.03 and unit 1 the magnitude is 0.01;
  // 0.02 (ratio 0.67) beats 0.01 and 0.05 (ratio 1.67), so the step is 0.02.
  const double magnitude = std::pow(10.0, std::floor(std::log10(ideal / unit)));
  double best = magnitude;
  for (const double mantissa : {1.0, 2.0, 5.0, 10.0})
    if (std::abs(std::log(mantissa * magnitude / (ideal / unit))) < std::abs(std::log(best / (ideal / unit))))
      best = mantissa * magnitude;
  return best * unit;
}

int SubTicksOf(double step) {
  // A step from kSteps gets its listed count. Any other step comes from DecimalStep, where a
  // mantissa of 2 gives 1 sub tick (0.2 s) and 1 or 5 give 4.
  for (const TimeStep& s : kSteps)
    if (std::abs(s.seconds - step) < 1e-9 * step) return s.subTicks;
  const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
  return std::abs(mantissa - 2) < 1e-6 ? 1 : 4;
}

std::int64_t Milliseconds(double seconds) { return std::llround(seconds * 1000); }

std::int64_t DayOf(std::int64_t ms) {
  const std::int64_t day = ms / 86400000;
  // Division truncates toward zero, so negative times are moved down a day: -1 ms falls on day -1,
  // not day 0.
  return ms % 86400000 < 0 ? day - 1 : day;
}

QString TwoDigits(std::int64_t n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

QString DateText(std::int64_t day, bool year) {
  const CivilDate date = CivilFromDays(day);
  const QString monthDay = TwoDigits(date.month) + QLatin1Char('-') + TwoDigits(date.day);
  return year ? QString::number(date.year) + QLatin1Char('-') + monthDay : monthDay;
}

// Hours and minutes, then seconds and `decimals` digits of their fraction
// when `seconds`.
QString ClockText(std::int64_t ms, bool seconds, int decimals) {
  const std::int64_t ofDay = ms - DayOf(ms) * 86400000;
  QString text = TwoDigits(ofDay / 3600000) + QLatin1Char(':') + TwoDigits(ofDay / 60000 % 60);
  if (seconds) text += QLatin1Char(':') + TwoDigits(ofDay / 1000 % 60);
  if (decimals > 0)
    text += QLatin1Char('.') + QStringLiteral("%1").arg(ofDay % 1000, 3, 10, QLatin1Char('0')).left(decimals);
  return text;
}

}  // namespace

double RoundTimeStep(double span, int ticks) {
  const double ideal = span / std::max(ticks, 1);
  // A zero, negative, NaN or infinite span gives a step of one second.
  if (!(ideal > 0) || !std::isfinite(ideal)) return 1;
  // Below a second the step is decimal and at least 1 ms. Beyond 1.5 years it is a decimal
  // multiple of a year and at least one year.
  if (ideal < 1) return std::max(DecimalStep(ideal, 1), 0.001);
  if (ideal > kYear * 1.5) return std::max(DecimalStep(ideal, kYear), kYear);
  double best = kSteps[0].seconds;
  for (const TimeStep& step : kSteps)
    if (std::abs(std::log(step.seconds / ideal)) < std::abs(std::log(best / ideal))) best = step.seconds;
  return best;
}

QStringList TimeTickLabels(const QVector<double>& ticks, double step) {
  QStringList labels;
  if (ticks.isEmpty()) return labels;
  const std::int64_t firstMs = Milliseconds(ticks.front());
  const std::int64_t lastMs = Milliseconds(ticks.back());
  // Dates are added only when the first and last tick fall on different UTC days.
  const bool days = DayOf(firstMs) != DayOf(lastMs);
  const bool years = CivilFromDays(DayOf(firstMs)).year != CivilFromDays(DayOf(lastMs)).year;
  const bool seconds = step < kMinute;
  // The fraction gets as many digits as the step needs, at most three: 0.5 gives 1, 0.02 gives 2
  // and 0.001 gives 3.
  const int decimals = step < 1 ? std::min(3, static_cast<int>(std::ceil(-std::log10(step) - 1e-9))) : 0;
  std::int64_t dayBefore = 0;
  for (qsizetype i = 0; i < ticks.size(); ++i) {
    const std::int64_t ms = Milliseconds(ticks[i]);
    const std::int64_t day = DayOf(ms);
    if (step >= kDay)
      labels << DateText(day, years);
    else if (days && (i == 0 || day != dayBefore))
      labels << DateText(day, years) + QLatin1Char(' ') + ClockText(ms, seconds, decimals);
    else
      labels << ClockText(ms, seconds, decimals);
    dayBefore = day;
  }
  return labels;
}

TimeTicker::TimeTicker(const QCPAxis* axis) : axis_(axis) { setTickCount(7); }

double TimeTicker::getTickStep(const QCPRange& range) {
  range_ = range;
  step_ = RoundTimeStep(range.size(), tickCount());
  return step_;
}

int TimeTicker::getSubTickCount(double tickStep) { return SubTicksOf(tickStep); }

QString TimeTicker::getTickLabel(double tick, const QLocale& /*locale*/, QChar /*formatChar*/, int /*precision*/) {
  // A lone tick cannot show a change of day, so it gets no date unless the step is a day or more.
  return TimeTickLabels({tick}, step_).front();
}

// The ticks handed in reach one past each end of the range; only those in
// view decide whether labels carry dates.
QVector<QString> TimeTicker::createLabelVector(const QVector<double>& ticks, const QLocale& /*locale*/,
                                               QChar /*formatChar*/, int /*precision*/) {
  // The slack keeps a tick lying right on a range end, but off by rounding, counted as in view.
  const double slack = step_ * 1e-6;
  const auto first = std::lower_bound(ticks.begin(), ticks.end(), range_.lower - slack);
  const auto end = std::upper_bound(first, ticks.end(), range_.upper + slack);
  QVector<QString> labels;
  labels.reserve(ticks.size());
  for (auto tick = ticks.begin(); tick != first; ++tick) labels << TimeTickLabels({*tick}, step_).front();
  labels << TimeTickLabels(QVector<double>(first, end), step_);
  for (auto tick = end; tick != ticks.end(); ++tick) labels << TimeTickLabels({*tick}, step_).front();
  if (axis_) {
    // The rect as the latest layout left it, which a replot keeps unless the
    // value axis's labels change width.
    const QFontMetrics metrics(axis_->tickLabelFont());
    // A label is centred on its tick, so it is cleared when its right half ends more than half a
    // line height past the rect's right edge.
    const double limit = axis_->axisRect()->right() + metrics.height() / 2.0;
    for (qsizetype i = 0; i < ticks.size(); ++i)
      if (axis_->coordToPixel(ticks[i]) + metrics.horizontalAdvance(labels[i]) / 2.0 > limit) labels[i].clear();
  }
  return labels;
}

}  // namespace corvane::ui
