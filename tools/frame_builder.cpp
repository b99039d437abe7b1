/*
 * Builds the byte content of synthetic frames for test logs. A telemetry frame is an AX.25-style
 * UI address pair with the IP PID, then an IPv4 header with its checksum, then UDP ports, then
 * each telemetry channel's raw value at its table position, then the sequence number again in the
 * last two positions. A text frame is the same address pair followed directly by the text bytes.
 * ContentWriter maps frame positions to buffer indices, position 2 being index 0, so every helper
 * addresses bytes by frame position.
 */
#include "frame_builder.h"

#include <bit>

#include "channel_table.h"

namespace corvane::logsynth {

namespace {

constexpr std::uint8_t kControlUi = 0x03;
constexpr std::uint8_t kPidIp = 0xCC;
constexpr std::uint8_t kPidText = 0xF0;
constexpr int kIpHeaderFirst = 18;
constexpr int kIpHeaderLast = 37;
constexpr std::uint16_t kBeaconPort = 2407;
constexpr std::uint16_t kGroundPort = 2408;

// Writes frame positions into a content buffer whose first byte is position 2.
class ContentWriter {
 public:
  explicit ContentWriter(std::vector<std::uint8_t>& content) : content_(content) {}
  // Callers keep positions from 2 through the buffer size plus one.
  void Put(int position, std::uint8_t byte) { content_[static_cast<std::size_t>(position - 2)] = byte; }
  std::uint8_t At(int position) const { return content_[static_cast<std::size_t>(position - 2)]; }
  void PutBe16(int position, std::uint16_t value) {
    Put(position, static_cast<std::uint8_t>(value >> 8));
    Put(position + 1, static_cast<std::uint8_t>(value));
  }
  void PutBe32(int position, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) Put(position + i, static_cast<std::uint8_t>(value >> (24 - 8 * i)));
  }
  void PutLe32(int position, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) Put(position + i, static_cast<std::uint8_t>(value >> (8 * i)));
  }

 private:
  std::vector<std::uint8_t>& content_;
};

// Call sign characters shifted left by one, blank-padded to six; the SSID
// byte has the reserved bits set, the command bit on the destination and the
// end-of-address bit on the source.
void PutAddress(ContentWriter& out, int position, StationAddress address, bool destination) {
  for (int i = 0; i < 6; ++i) {
    // Call signs are cut at six characters and shorter ones are blank-padded, so "AB1" becomes
    // 'A', 'B', '1' and three blanks, each shifted left.
    const char c = static_cast<std::size_t>(i) < address.callSign.size() ? address.callSign[static_cast<std::size_t>(i)] : ' ';
    out.Put(position + i, static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) << 1));
  }
  // Only the low four bits of the SSID are kept: an SSID of 17 is written as 1.
  const auto ssidBits = static_cast<std::uint8_t>((address.ssid & 0x0F) << 1);
  // For SSID 3 this gives 0xE6 for a destination and 0x67 for a source.
  out.Put(position + 6, static_cast<std::uint8_t>((destination ? 0xE0 : 0x61) | ssidBits));
}

void PutAddressPair(ContentWriter& out, StationAddress source, StationAddress destination, std::uint8_t pid) {
  // The destination fills positions 2–8 and the source 9–15, so the header ends at 17 and text
  // frames put their text at buffer index 16.
  PutAddress(out, 2, destination, true);
  PutAddress(out, 9, source, false);
  out.Put(16, kControlUi);
  out.Put(17, pid);
}

// Every station on the channel gets its own address in the 44.128.7.x net.
std::uint8_t HostNumber(StationAddress station) {
  unsigned sum = static_cast<unsigned>(station.ssid);
  for (const char c : station.callSign) sum = sum * 31 + static_cast<unsigned char>(c);
  // The result lies in 1..250, so no station's host number equals the ground side's 254.
  return static_cast<std::uint8_t>(1 + sum % 250);
}

void PutIpHeader(ContentWriter& out, StationAddress source, std::uint16_t sequence) {
  out.Put(18, 0x45);  // version 4, five header words
  out.Put(19, 0x00);
  // The total length counts every position from the header's start at 18 through
  // kLastContentPosition.
  out.PutBe16(20, static_cast<std::uint16_t>(kLastContentPosition - kIpHeaderFirst + 1));
  out.PutBe16(22, sequence);
  out.PutBe16(24, 0x4000);  // don't fragment
  out.Put(26, 64);          // TTL
  out.Put(27, 17);          // UDP
  const std::uint8_t addresses[8] = {44, 128, 7, HostNumber(source), 44, 128, 7, 254};
  for (int i = 0; i < 8; ++i) out.Put(30 + i, addresses[i]);
  std::uint32_t sum = 0;
  // This sums ten 16-bit words over positions 18–37. The checksum field at 28–29 is still zero
  // here because the buffer starts zeroed, so the checksum must be written after this sum.
  for (int p = kIpHeaderFirst; p < kIpHeaderLast; p += 2) sum += std::uint32_t{out.At(p)} << 8 | out.At(p + 1);
  while (sum > 0xFFFF) sum = (sum & 0xFFFF) + (sum >> 16);
  // Carries are folded back into 16 bits, and the ones' complement of the sum is stored.
  out.PutBe16(28, static_cast<std::uint16_t>(~sum));
}

void PutField(ContentWriter& out, const Channel& channel, double raw) {
  const int p = channel.position;
  switch (channel.code) {
    // Going through int64 first lets negative raw values wrap to their two's-complement bits, so
    // -1 is stored as 0xFFFFFFFF.
    case FieldCode::LeUInt32: out.PutLe32(p, static_cast<std::uint32_t>(static_cast<std::int64_t>(raw))); break;
    case FieldCode::BeSingle: out.PutBe32(p, std::bit_cast<std::uint32_t>(static_cast<float>(raw))); break;
    case FieldCode::BeInt16: out.PutBe16(p, static_cast<std::uint16_t>(static_cast<std::int64_t>(raw))); break;
    case FieldCode::Byte: out.Put(p, static_cast<std::uint8_t>(static_cast<std::int64_t>(raw))); break;
    // Other field codes write nothing and leave zeros.
    default: break;
  }
}

}  // namespace

std::vector<std::uint8_t> TelemetryContent(const RawTelemetry& raw, StationAddress source, std::uint16_t sequence) {
  // The buffer holds positions 2 through kLastContentPosition, hence one fewer byte than the last
  // position.
  std::vector<std::uint8_t> content(static_cast<std::size_t>(kLastContentPosition - 1), 0);
  ContentWriter out(content);
  PutAddressPair(out, source, kGroundStation, kPidIp);
  PutIpHeader(out, source, sequence);
  out.PutBe16(38, kBeaconPort);
  out.PutBe16(40, kGroundPort);
  // Position 42 is the high byte of the UDP length, 0 for a datagram this short.
  for (const Channel& channel : ChannelTable)
    if (channel.index < kTelemetryChannels) PutField(out, channel, raw[static_cast<std::size_t>(channel.index)]);
  out.PutBe16(kLastContentPosition - 1, sequence);
  return content;
}

std::vector<std::uint8_t> TextFrameContent(StationAddress source, StationAddress destination, std::string_view text) {
  // Sixteen address bytes are followed by the text, with no IP or UDP header.
  std::vector<std::uint8_t> content(16 + text.size(), 0);
  ContentWriter out(content);
  PutAddressPair(out, source, destination, kPidText);
  for (std::size_t i = 0; i < text.size(); ++i) content[16 + i] = static_cast<std::uint8_t>(text[i]);
  return content;
}

}  // namespace corvane::logsynth
