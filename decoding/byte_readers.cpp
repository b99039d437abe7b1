/*
 * Out-of-line helpers for the frame readers: a byte shift that never shifts by an unsafe count,
 * and blank padding to a width.
 */
#include "byte_readers.h"

namespace corvane {

std::uint8_t ShiftRight(std::uint8_t value, int count) {
  // A negative shift count would be undefined, so it leaves the byte as it is; counts of 8 or more
  // clear every bit.
  if (count <= 0) return value;
  if (count >= 8) return 0;
  return static_cast<std::uint8_t>(value >> count);
}

std::string PadRight(std::string text, int width) {
  if (width > 0 && text.size() < static_cast<std::size_t>(width)) text.append(static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

}  // namespace corvane
