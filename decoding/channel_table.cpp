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

// The frame padded with zeros to its full capacity: with the size and the
// table's positions known at compile time, the readers' bounds checks fold away.
using PaddedFrame = std::array<std::uint8_t, kFrameCapacity>;

struct Pointing {
  double azimuth, elevation, illumination;
};

template <std::size_t Row>
void DecodeRow(const PaddedFrame& b, const Pointing& pointing, std::span<double, kChannelSlots> values) {
  constexpr Channel c = ChannelTable[Row];
  const FrameBytes frame(b);
  double x = 0;
  if constexpr (c.code == FieldCode::LeUInt32) {
    x = ReadLeUInt32(frame, c.position);
  } else if constexpr (c.code == FieldCode::BeSingle) {
    x = ReadBeSingle(frame, c.position);
  } else if constexpr (c.code == FieldCode::BeInt16) {
    x = ReadBeInt16(frame, c.position);
  } else if constexpr (c.code == FieldCode::Byte) {
    x = FrameByte(frame, c.position);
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
  if (index < 0 || index >= kChannelSlots) return nullptr;
  const Channel& channel = ChannelTable[static_cast<std::size_t>(index)];
  return channel.HasGridRow() ? &channel : nullptr;
}

double ScaleValue(Scaling scaling, double x) { return Scale(scaling, x); }

void DecodeChannels(FrameBytes frame, double azimuth, double elevation, double illumination,
                    std::span<double, kChannelSlots> values) {
  PaddedFrame padded;
  const std::size_t stored = std::min(frame.size(), padded.size());
  if (stored > 0) std::memcpy(padded.data(), frame.data(), stored);
  std::fill(padded.begin() + static_cast<std::ptrdiff_t>(stored), padded.end(), std::uint8_t{0});
  DecodeRows(padded, Pointing{azimuth, elevation, illumination}, values,
             std::make_index_sequence<ChannelTable.size()>{});
}

}  // namespace corvane
