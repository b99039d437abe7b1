#include "channel_table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace corvane {

namespace {

// The frame's telemetry positions (padded with zeros where a frame is
// shorter): with the size and the table's positions known at compile time,
// the readers' bounds checks fold away.
using TelemetryBytes = std::span<const std::uint8_t, kLastTelemetryPosition>;

struct Pointing {
  double azimuth, elevation, illumination;
};

template <std::size_t Row>
void DecodeRow(TelemetryBytes b, const Pointing& pointing, std::span<double, kChannelSlots> values) {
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
  values[static_cast<std::size_t>(c.index)] = ScaleValue(c.scaling, x);
}

template <std::size_t... Rows>
void DecodeRows(TelemetryBytes b, const Pointing& pointing, std::span<double, kChannelSlots> values,
                std::index_sequence<Rows...>) {
  (DecodeRow<Rows>(b, pointing, values), ...);
}

}  // namespace

const Channel* FindChannel(int index) {
  if (index < 0 || index >= kChannelSlots) return nullptr;
  const Channel& channel = ChannelTable[static_cast<std::size_t>(index)];
  return channel.HasGridRow() ? &channel : nullptr;
}

void DecodeChannels(FrameBytes frame, double azimuth, double elevation, double illumination,
                    std::span<double, kChannelSlots> values) {
  // Frames as long as the telemetry are read where they are: a copy made
  // first left the readers' loads waiting for its stores (half the decode's
  // time).
  std::array<std::uint8_t, kLastTelemetryPosition> padded;
  const std::uint8_t* bytes = frame.data();
  if (frame.size() < padded.size()) {
    if (!frame.empty()) std::memcpy(padded.data(), frame.data(), frame.size());
    std::fill(padded.begin() + static_cast<std::ptrdiff_t>(frame.size()), padded.end(), std::uint8_t{0});
    bytes = padded.data();
  }
  DecodeRows(TelemetryBytes(bytes, kLastTelemetryPosition), Pointing{azimuth, elevation, illumination}, values,
             std::make_index_sequence<ChannelTable.size()>{});
}

}  // namespace corvane
