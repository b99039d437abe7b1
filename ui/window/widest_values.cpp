/*
 * Builds the list of texts a channel's value box may have to hold: "NaN", "-Inf", and each raw end
 * of its field from FieldEnds. Each end is scaled by ScaleValue and formatted by ChannelValueText
 * with '.', then given the wanted separator. WidestCounterText gives the counter with the largest
 * 32-bit unsigned number on both sides.
 */
#include "window/widest_values.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "channel_table.h"
#include "value_text.h"

namespace corvane::ui {

namespace {

// The raw field values at the ends of a field's range. Whole-number fields
// of 32 bits may be shown as any signed 32-bit number as well.
std::vector<double> FieldEnds(FieldCode code) {
  constexpr double kInt32Min = std::numeric_limits<std::int32_t>::min();
  switch (code) {
    // Three ends, since such a field may also be shown signed down to the 32-bit minimum.
    case FieldCode::LeUInt32: return {0, std::numeric_limits<std::uint32_t>::max(), kInt32Min};
    case FieldCode::BeInt16: return {std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()};
    case FieldCode::Byte: return {0, 255};
    case FieldCode::BeSingle: return {-std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    case FieldCode::Azimuth: return {-360, 360};
    case FieldCode::Elevation: return {-90, 90};
    case FieldCode::Illumination: return {0, 100};
    // A channel without a field gets only the text of raw 0.
    case FieldCode::None: return {0};
  }
  // Reached only by a code outside the listed enumerators.
  return {0};
}

}  // namespace

QStringList WidestValueTexts(int index, QChar decimalPoint) {
  const Channel* channel = FindChannel(index);
  // An index without a channel gives an empty list, not just the two non-number texts.
  if (!channel) return {};
  QStringList texts{QStringLiteral("NaN"), QStringLiteral("-Inf")};
  // Formatted with '.' and every '.' then replaced, as the grid's own Localised does.
  for (const double raw : FieldEnds(channel->code))
    texts << QString::fromStdString(ChannelValueText(*channel, ScaleValue(channel->scaling, raw), '.'))
                 .replace(QLatin1Char('.'), decimalPoint);
  return texts;
}

QString WidestCounterText() {
  const auto most = std::numeric_limits<std::uint32_t>::max();
  // Gives "#4294967295 / 4294967295".
  return QStringLiteral("#%1 / %2").arg(most).arg(most);
}

}  // namespace corvane::ui
