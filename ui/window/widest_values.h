// The widest texts a channel's value box can be given: the ends of the range
// of its frame field, scaled as the channel scales it, in the form the grid
// writes it, and the texts of values that are not numbers. The window picks
// the grid's font by them, and the tests hold every box to them.
#pragma once

#include <QChar>
#include <QStringList>

namespace corvane::ui {

// The candidate texts of channel `index` with `decimalPoint` as separator;
// empty for indices without a channel.
QStringList WidestValueTexts(int index, QChar decimalPoint = QLatin1Char('.'));

// The counter's widest text: the largest position of the largest count.
QString WidestCounterText();

}  // namespace corvane::ui
