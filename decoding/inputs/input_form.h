// What an input form's reader is and what it hands on. Each form (a KISS
// byte stream, a SatNOGS DB export in text or JSON) has a reader that is
// pushed the input's bytes and pushes frames to an InputHandler: it does no
// I/O of its own and knows nothing of telemetry.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "kiss_reader.h"

namespace corvane {

// What an input holds: a KISS log (with text pointing records or binary time
// stamps), or a frame export of SatNOGS DB in its text or JSON form.
enum class InputForm { Kiss, ExportText, ExportJson };

// A line or object of a frame export that is not in the form.
struct RejectedEntry {
  std::uint64_t line = 0;  // 1-based; for JSON the line the object starts on
  std::string reason;
};

// Where a reader's frames go.
class InputHandler : public FrameHandler {
 public:
  // A frame of an export: a KISS data frame received at `unixMs` by
  // `station` (empty when unknown), whose entry starts on `line`.
  virtual void OnExportedFrame(const Frame& frame, std::int64_t unixMs, std::string_view station,
                               std::uint64_t line) = 0;
  // A line or object of an export not in the form.
  virtual void OnBadEntry(const RejectedEntry& entry) = 0;
};

class InputReader {
 public:
  virtual ~InputReader() = default;
  // The next stretch of the input, in pieces of any size.
  virtual void Feed(std::span<const std::uint8_t> bytes, InputHandler& handler) = 0;
  // The input has ended: what the reader still holds is handed on.
  virtual void Finish(InputHandler& handler) = 0;
  // A live input broke off (a lost connection, a followed file cut or
  // replaced): what is being collected is void and the next bytes start afresh.
  virtual void Discard() = 0;
  // What the reader passed over, for the input's summary.
  virtual KissDrops Tally() const = 0;
};

}  // namespace corvane
