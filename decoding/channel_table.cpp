#include "channel_table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace corvane {

namespace {

constexpr double Scale(Scaling scaling, double x) {
  switch (scaling) {
    case Scaling::Raw: return x;
    case Scaling::SpTemp: return 0.251 * x / 64;
    case Scaling::PowerMilliamp: return x / 16;
    case Scaling::BattVolt: return x / 6561.0281;
    case Scaling::BattCurr: return x / 51.2;
    case Scaling::Gyro: return x / 80;
    case Scaling::SunAngle: return 180 - 2.7 * x;
  }
  return x;
}

// The frame padded with zeros to its full capacity, so that the fixed field
// positions of the table can be read without a bounds check each.
using PaddedFrame = std::array<std::uint8_t, 512>;

struct Pointing {
  double azimuth, elevation, illumination;
};

template <std::size_t Row>
void DecodeRow(const PaddedFrame& b, const Pointing& pointing, std::span<double, kChannelSlots> values) {
  constexpr Channel c = ChannelTable[Row];
  constexpr std::size_t p = c.position > 0 ? static_cast<std::size_t>(c.position - 1) : 0;
  double x = 0;
  if constexpr (c.code == FieldCode::LeUInt32) {
    x = std::uint32_t{b[p]} | std::uint32_t{b[p + 1]} << 8 | std::uint32_t{b[p + 2]} << 16 |
        std::uint32_t{b[p + 3]} << 24;
  } else if constexpr (c.code == FieldCode::BeSingle) {
    x = std::bit_cast<float>(std::uint32_t{b[p]} << 24 | std::uint32_t{b[p + 1]} << 16 |
                             std::uint32_t{b[p + 2]} << 8 | std::uint32_t{b[p + 3]});
  } else if constexpr (c.code == FieldCode::BeInt16) {
    x = std::bit_cast<std::int16_t>(static_cast<std::uint16_t>(b[p] << 8 | b[p + 1]));
  } else if constexpr (c.code == FieldCode::Byte) {
    x = b[p];
  } else if constexpr (c.code == FieldCode::Azimuth) {
    x = pointing.azimuth;
  } else if constexpr (c.code == FieldCode::Elevation) {
    x = pointing.elevation;
  } else if constexpr (c.code == FieldCode::Illumination) {
    x = pointing.illumination;
  }
  values[static_cast<std::size_t>(c.index)] = Scale(c.scaling, x);
}

template <std::size_t... Rows>
void DecodeRows(const PaddedFrame& b, const Pointing& pointing, std::span<double, kChannelSlots> values,
                std::index_sequence<Rows...>) {
  (DecodeRow<Rows>(b, pointing, values), ...);
}

}  // namespace

const Channel* FindChannel(int index) {
  if (index >= 0 && index <= 87) return &ChannelTable[static_cast<std::size_t>(index)];
  if (index >= kFirstPointingChannel && index < kChannelSlots)
    return &ChannelTable[static_cast<std::size_t>(index - 12)];
  return nullptr;
}

double ScaleValue(Scaling scaling, double x) { return Scale(scaling, x); }

void DecodeChannels(FrameBytes frame, double azimuth, double elevation, double illumination,
                    std::span<double, kChannelSlots> values) {
  PaddedFrame padded;
  const std::size_t stored = std::min(frame.size(), padded.size());
  if (stored > 0) std::memcpy(padded.data(), frame.data(), stored);
  std::fill(padded.begin() + static_cast<std::ptrdiff_t>(stored), padded.end(), std::uint8_t{0});
  std::fill(values.begin() + 88, values.begin() + kFirstPointingChannel, 0.0);  // no channel
  DecodeRows(padded, Pointing{azimuth, elevation, illumination}, values,
             std::make_index_sequence<ChannelTable.size()>{});
}

}  // namespace corvane
