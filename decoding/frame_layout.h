// What each byte of a data frame is, for a reader who wants to see where a
// value came from: the named header fields (KISS, AX.25, IPv4, UDP) and the
// bytes every channel is decoded from, taken from the channel table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "channel_table.h"

namespace corvane {

// Frame positions first..last, both included, one-based as in byte_readers.h.
struct PositionRange {
  int first = 0;
  int last = 0;
  bool Holds(int position) const { return position >= first && position <= last; }
};

struct HeaderField {
  PositionRange bytes;
  std::string_view name;  // "AX.25 source", "IPv4 TTL", ...
  std::string value;      // as the field reads: "QT7ORB-1", "10.0.0.1", "4000"
};

// The header fields of a data frame, in frame order.
std::vector<HeaderField> HeaderFields(FrameBytes frame);

// The bytes a channel is decoded from; nothing for a slot that reads no
// frame byte (the pointing numbers, the slots without a field).
std::optional<PositionRange> ChannelBytes(int channel);

// The channels decoded from `position`, in index order: fields may overlap
// (threeV_plPwrCurr and daughter_aTemp share three bytes).
std::vector<int> ChannelsAtPosition(int position);

// How a channel's value comes about in one frame.
struct ChannelReading {
  double raw = 0;     // the field as coded
  double scaled = 0;  // the channel's scaling applied to it
};
// For a channel with ChannelBytes only.
ChannelReading ReadChannel(FrameBytes frame, int channel);

// "big-endian int16", "x / 16", ...
std::string_view FieldCodeText(FieldCode code);
std::string_view ScalingText(Scaling scaling);

}  // namespace corvane
