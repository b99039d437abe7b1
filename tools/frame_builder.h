// Frame content as the stations on the channel send it: AX.25 UI frames,
// unescaped, from frame position 2 on (position 1 is the KISS command byte,
// which is not part of the content). content[0] is position 2.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace corvane::logsynth {

// Raw field values by channel index, as the frame carries them before any
// scaling: channels 1 to 6 unsigned 32-bit counters, 7 to 18 singles, 19 to
// 76 signed 16-bit words, 77 a byte. Each value must fit its field. Index 0
// has no field.
inline constexpr int kTelemetryChannels = 78;
using RawTelemetry = std::array<double, kTelemetryChannels>;

struct StationAddress {
  std::string_view callSign;  // up to six characters
  int ssid;                   // 0 to 15
};

inline constexpr StationAddress kSpacecraft{"QT7ORB", 1};
inline constexpr StationAddress kGroundStation{"QA2G", 0};

// The beacon's datagram ends with a 16-bit sequence number after the
// telemetry fields, so its frames store positions 1 to 262 with the closing
// FEND.
inline constexpr int kLastContentPosition = 261;

// A housekeeping beacon: addresses, UI control and PID 0xCC, an IPv4 header
// (18 to 37), UDP ports (38 to 41), the fields of `raw` at the positions of
// the channel table and the sequence number (260, 261). Fields are written in
// channel order, so where channels 11 and 18 share bytes 87 to 89 those of
// channel 18 stay. Positions that no channel reads hold 0.
std::vector<std::uint8_t> TelemetryContent(const RawTelemetry& raw, StationAddress source = kSpacecraft,
                                           std::uint16_t sequence = 0);

// A plain text UI frame (PID 0xF0) between two stations.
std::vector<std::uint8_t> TextFrameContent(StationAddress source, StationAddress destination, std::string_view text);

}  // namespace corvane::logsynth
