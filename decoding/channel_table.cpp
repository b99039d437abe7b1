#include "channel_table.h"

#include <algorithm>

namespace corvane {

const Channel* FindChannel(int index) {
  if (index >= 0 && index <= 87) return &ChannelTable[static_cast<std::size_t>(index)];
  if (index >= kFirstPointingChannel && index < kChannelSlots)
    return &ChannelTable[static_cast<std::size_t>(index - 12)];
  return nullptr;
}

double ScaleValue(Scaling scaling, double x) {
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

namespace {
double ReadField(const Channel& c, FrameBytes frame, double azimuth, double elevation, double illumination) {
  switch (c.code) {
    case FieldCode::None: return 0;
    case FieldCode::LeUInt32: return ReadLeUInt32(frame, c.position);
    case FieldCode::BeSingle: return ReadBeSingle(frame, c.position);
    case FieldCode::BeInt16: return ReadBeInt16(frame, c.position);
    case FieldCode::Byte: return FrameByte(frame, c.position);
    case FieldCode::Azimuth: return azimuth;
    case FieldCode::Elevation: return elevation;
    case FieldCode::Illumination: return illumination;
  }
  return 0;
}
}  // namespace

void DecodeChannels(FrameBytes frame, double azimuth, double elevation, double illumination,
                    std::span<double, kChannelSlots> values) {
  std::fill(values.begin(), values.end(), 0.0);
  for (const Channel& c : ChannelTable)
    values[static_cast<std::size_t>(c.index)] = ScaleValue(c.scaling, ReadField(c, frame, azimuth, elevation, illumination));
}

}  // namespace corvane
