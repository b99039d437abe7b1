/*
 * Describes each byte of a data frame for display. HeaderFields reads the fixed header positions
 * into named, formatted values. ChannelBytes, ChannelsAtPosition and ReadChannel take each
 * channel's position, field code and scaling from ChannelTable. ChannelsAtPosition goes through
 * ChannelBytes, so a slot whose field code has width zero is never reported at any position.
 * FieldCodeText and ScalingText turn the table's enums into short text.
 */
#include "frame_layout.h"

#include <array>

#include "log_decoder.h"

namespace corvane {

namespace {

std::string Decimal(std::int64_t value) { return std::to_string(value); }

std::string Dotted(FrameBytes frame, int first) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) text += '.';
    text += Decimal(FrameByte(frame, first + i));
  }
  return text;
}

// Always four characters, "0x" and then the high nibble's digit before the low one's.
std::string HexByte(std::uint8_t byte) {
  return {'0', 'x', kUpperHexDigits[byte >> 4], kUpperHexDigits[byte & 0xF]};
}

// The call sign without its "-SSID": the SSID byte is a field of its own.
std::string CallSign(FrameBytes frame, int first) {
  // The SSID byte is read as zero so that no "-n" is added.
  std::array<std::uint8_t, 7> call{};
  for (int i = 0; i < 6; ++i) call[static_cast<std::size_t>(i)] = FrameByte(frame, first + i);
  // The view is over the local array, so the text must be built before `call` goes out of scope,
  // as it is here.
  return AddressText(FrameBytes(call), 1);
}

// The mask keeps bits 1 to 4 and the halving shifts them down, so the result lies in 0..15: a byte
// of 0x62 masks to 0x02 and gives "1".
std::string Ssid(FrameBytes frame, int position) { return Decimal((FrameByte(frame, position) & 0x1E) / 2); }

// The telemetry begins at the first channel's field.
constexpr int FirstTelemetryPosition() {
  // Starts from kLastTelemetryPosition, so a table with no positive position yields that value;
  // channels at position 0 or below are skipped.
  int first = kLastTelemetryPosition;
  for (const Channel& c : ChannelTable)
    if (c.position > 0 && c.position < first) first = c.position;
  return first;
}

}  // namespace

// Positions are one-based and the list starts at 1, so position 0 gets no field.
std::vector<HeaderField> HeaderFields(FrameBytes frame) {
  // The high nibble is the IPv4 version and the low one the header length in 4-byte words: 0x45
  // reads "4, 20 bytes".
  const std::uint8_t versionIhl = FrameByte(frame, 18);
  // The top three bits are the flags and the low 13 the fragment offset: 0x4000 reads "flags 2,
  // offset 0".
  const int flagsFragment = ReadBeUInt16(frame, 24);
  return {
      {{1, 1}, "KISS command", Decimal(FrameByte(frame, 1))},
      {{2, 7}, "AX.25 destination", CallSign(frame, 2)},
      {{8, 8}, "AX.25 destination SSID", Ssid(frame, 8)},
      {{9, 14}, "AX.25 source", CallSign(frame, 9)},
      {{15, 15}, "AX.25 source SSID", Ssid(frame, 15)},
      {{16, 16}, "AX.25 control", HexByte(FrameByte(frame, 16))},
      {{17, 17}, "AX.25 protocol identifier", HexByte(FrameByte(frame, 17))},
      {{18, 18}, "IPv4 version and header length",
       Decimal(versionIhl >> 4) + ", " + Decimal((versionIhl & 0xF) * 4) + " bytes"},
      {{19, 19}, "IPv4 type of service", HexByte(FrameByte(frame, 19))},
      {{20, 21}, "IPv4 total length", Decimal(ReadBeUInt16(frame, 20))},
      {{22, 23}, "IPv4 identification", Decimal(ReadBeUInt16(frame, 22))},
      {{24, 25}, "IPv4 flags and fragment offset",
       "flags " + Decimal(flagsFragment >> 13) + ", offset " + Decimal(flagsFragment & 0x1FFF)},
      {{26, 26}, "IPv4 time to live", Decimal(FrameByte(frame, 26))},
      {{27, 27}, "IPv4 protocol", Decimal(FrameByte(frame, 27)) + (FrameByte(frame, 27) == 17 ? " (UDP)" : "")},
      {{28, 29}, "IPv4 header checksum", Decimal(ReadBeUInt16(frame, 28))},
      {{30, 33}, "IPv4 source address", Dotted(frame, 30)},
      {{34, 37}, "IPv4 destination address", Dotted(frame, 34)},
      {{38, 39}, "UDP source port", Decimal(ReadBeUInt16(frame, 38))},
      {{40, 41}, "UDP destination port", Decimal(ReadBeUInt16(frame, 40))},
      {{42, FirstTelemetryPosition() - 1}, "not examined", HexByte(FrameByte(frame, 42))},
  };
}

// An index outside 0..kChannelSlots-1, or a code of width zero, gives nothing; a 4-byte field at
// 50 gives 50..53.
std::optional<PositionRange> ChannelBytes(int channel) {
  if (channel < 0 || channel >= kChannelSlots) return std::nullopt;
  const Channel& c = ChannelTable[static_cast<std::size_t>(channel)];
  const int width = FieldWidth(c.code);
  if (width == 0) return std::nullopt;
  return PositionRange{c.position, c.position + width - 1};
}

// Each table entry is tested through its own index, so channels come in table order, and
// overlapping fields give several.
std::vector<int> ChannelsAtPosition(int position) {
  std::vector<int> channels;
  for (const Channel& c : ChannelTable)
    if (const auto bytes = ChannelBytes(c.index); bytes && bytes->Holds(position)) channels.push_back(c.index);
  return channels;
}

ChannelReading ReadChannel(FrameBytes frame, int channel) {
  // at() throws std::out_of_range for an index past the table; callers must pass a channel that
  // has ChannelBytes.
  const Channel& c = ChannelTable.at(static_cast<std::size_t>(channel));
  double raw = 0;
  switch (c.code) {
    case FieldCode::LeUInt32: raw = ReadLeUInt32(frame, c.position); break;
    case FieldCode::BeSingle: raw = ReadBeSingle(frame, c.position); break;
    case FieldCode::BeInt16: raw = ReadBeInt16(frame, c.position); break;
    case FieldCode::Byte: raw = FrameByte(frame, c.position); break;
    // Codes that read no frame byte leave raw at 0, and ScaleValue is still applied to that 0.
    default: break;
  }
  return {raw, ScaleValue(c.scaling, raw)};
}

std::string_view FieldCodeText(FieldCode code) {
  switch (code) {
    case FieldCode::None: return "none";
    case FieldCode::LeUInt32: return "little-endian unsigned 32-bit";
    case FieldCode::BeSingle: return "big-endian IEEE single";
    case FieldCode::BeInt16: return "big-endian signed 16-bit";
    case FieldCode::Byte: return "unsigned byte";
    case FieldCode::Azimuth: return "pointing record: azimuth";
    case FieldCode::Elevation: return "pointing record: elevation";
    case FieldCode::Illumination: return "pointing record: illumination";
  }
  // A value outside the listed enumerators gives an empty view.
  return {};
}

std::string_view ScalingText(Scaling scaling) {
  switch (scaling) {
    case Scaling::Raw: return "x";
    case Scaling::SpTemp: return "0.251 * x / 64";
    case Scaling::PowerMilliamp: return "x / 16";
    case Scaling::BattVolt: return "x / 6561.0281";
    case Scaling::BattCurr: return "x / 51.2";
    case Scaling::Gyro: return "x / 80";
    case Scaling::SunAngle: return "180 - 2.7 * x";
  }
  // A value outside the listed enumerators gives an empty view.
  return {};
}

}  // namespace corvane
