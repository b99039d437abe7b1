// Feeding an input to a decoder: its form is told from its first bytes and
// that form's reader turns the bytes into frames for the decoder. This is
// the one place where bytes meet a reader and the decoder.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "byte_source.h"
#include "file_summary.h"
#include "inputs/input_form.h"
#include "log_decoder.h"

namespace corvane {

// One input pushed in pieces of any size: Feed as often as needed, then End.
class InputFeed {
 public:
  // `form` when the input's form is known (a TNC's stream is KISS); told
  // from the first bytes otherwise. `stop` (may be null) is heard between
  // the frames of an export.
  InputFeed(InputSink& decoder, std::string_view name, std::optional<InputForm> form = std::nullopt,
            const std::atomic<bool>* stop = nullptr);
  void Feed(std::span<const std::uint8_t> bytes);
  // A live input's form is told from the first bytes it delivers, however
  // few: more may be long in coming.
  void TellFormFromFirstBytes() { firstBytesTell_ = true; }
  // For the observer's progress: the size of the whole input, 0 when unknown.
  void SetInputSize(std::uint64_t size) { inputSize_ = size; }
  // A live input broke off: a frame being collected is void.
  void Discard();
  // The input has ended (or failed: `error`, or was stopped): what the
  // reader holds is handed on, or dropped for a live input whose writer had
  // not finished it. The input's summary.
  FileSummary End(std::string error = {}, bool stopped = false, bool live = false);
  // The form, once told.
  std::optional<InputForm> Form() const { return form_; }

 private:
  // Tells the form from `head` and makes its reader; false while it cannot.
  bool Choose(std::span<const std::uint8_t> head, bool ended);
  // The same from the bytes kept so far, which then go to the reader.
  void Choose(bool ended);

  InputSink& decoder_;
  const std::atomic<bool>* stop_;
  std::optional<InputForm> form_;
  std::unique_ptr<InputReader> reader_;
  std::vector<std::uint8_t> head_;  // bytes kept until the form is told
  std::vector<std::uint8_t> firstBytes_;  // for the summary: what the input is
  std::uint64_t bytes_ = 0;
  std::uint64_t inputSize_ = 0;
  bool firstBytesTell_ = false;
};

// How a byte source's input is read.
struct SourceReading {
  std::optional<InputForm> form;  // known form; told from the content when empty
  // Whether an export may come from the source: a followed file may not, as
  // an export is read whole and sorted by time.
  bool exportsAllowed = true;
  // Whether a source of known size is read and deframed on a thread of its
  // own. It pays where the decoding thread has much to do for each frame
  // (merging duplicates); a plain decode into the store ran faster, and at
  // half the CPU time, on one thread than with the frames handed over.
  bool readAhead = false;
};

// Decodes what `source` delivers until it ends, fails or `stop` is set. A
// lost connection voids the frame being collected; a followed file that
// started over is a new input of the same name. A source of known size (a
// regular file) is read and deframed on a thread of its own while the
// decoder works on the frames before, in the same order, unless `reading`
// says otherwise.
FileSummary DecodeSource(LogDecoder& decoder, ByteSource& source, std::string_view name,
                         const std::atomic<bool>& stop, SourceReading reading = {});

// Decodes the file at `path` in whichever form it holds.
FileSummary DecodeFile(LogDecoder& decoder, const std::string& path, const std::atomic<bool>* stop = nullptr,
                       SourceReading reading = {});
// The same with a decoder made for this one file.
inline FileSummary DecodeFile(LogDecoder&& decoder, const std::string& path) { return DecodeFile(decoder, path); }

}  // namespace corvane
