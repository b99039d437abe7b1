// Small builders of frames and logs for the decoding tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kiss_reader.h"

namespace corvane::test {

using Bytes = std::vector<std::uint8_t>;

// The unescaped positions 1..n of a data frame: command byte, AX.25
// addresses (call signs shifted left by one, blank-padded), control and PID,
// then zeros up to position `length`.
inline Bytes DataFrame(std::string_view source = "QT7ORB", std::uint8_t sourceSsidByte = 0x62,
                       std::uint8_t command = 0, std::size_t length = 259,
                       std::string_view destination = "QA2G", std::uint8_t destinationSsidByte = 0x60) {
  Bytes frame(length, 0);
  frame[0] = command;
  const auto putCall = [&](std::size_t at, std::string_view call, std::uint8_t ssid) {
    for (std::size_t i = 0; i < 6; ++i) {
      const char c = i < call.size() ? call[i] : ' ';
      frame[at + i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) << 1);
    }
    frame[at + 6] = ssid;
  };
  if (length >= 15) {
    putCall(1, destination, destinationSsidByte);
    putCall(8, source, sourceSsidByte);
  }
  return frame;
}

inline void Put(Bytes& frame, int position, const Bytes& bytes) {
  std::size_t at = static_cast<std::size_t>(position - 1);
  for (const std::uint8_t b : bytes) frame.at(at++) = b;
}

// FEND, the positions escaped, FEND.
inline Bytes Kiss(const Bytes& positions) {
  Bytes out{kFend};
  for (const std::uint8_t b : positions) {
    if (b == kFend || b == kFesc) {
      out.push_back(kFesc);
      out.push_back(b == kFend ? kTfend : kTfesc);
    } else {
      out.push_back(b);
    }
  }
  out.push_back(kFend);
  return out;
}

inline Bytes PointingFrame(std::string_view text) {
  Bytes frame(text.size() + 1, 9);
  std::copy(text.begin(), text.end(), frame.begin() + 1);
  return frame;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace corvane::test
