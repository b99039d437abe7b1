#include "kiss_encoder.h"

#include "kiss_reader.h"

namespace corvane {

namespace {
std::uint64_t AppendEscaped(std::vector<std::uint8_t>& out, std::uint8_t byte) {
  if (byte == kFend || byte == kFesc) {
    out.push_back(kFesc);
    out.push_back(byte == kFend ? kTfend : kTfesc);
    return 1;
  }
  out.push_back(byte);
  return 0;
}
}  // namespace

std::uint64_t AppendKissFrame(std::vector<std::uint8_t>& out, std::uint8_t command,
                              std::span<const std::uint8_t> content) {
  out.push_back(kFend);
  // Commands 0 and 9 never need it, but an escaped command byte keeps any
  // other value from closing the frame early.
  std::uint64_t escapes = AppendEscaped(out, command);
  for (const std::uint8_t byte : content) escapes += AppendEscaped(out, byte);
  out.push_back(kFend);
  return escapes;
}

std::vector<std::uint8_t> EncodeKissFrame(std::uint8_t command, std::span<const std::uint8_t> content) {
  std::vector<std::uint8_t> out;
  out.reserve(content.size() + 8);
  AppendKissFrame(out, command, content);
  return out;
}

}  // namespace corvane
