#include "input_feed.h"

#include <algorithm>
#include <thread>

#include "file_source.h"
#include "frame_handover.h"
#include "inputs/input_forms.h"

namespace corvane {

namespace {

// Large enough that a read costs little against the decode of its bytes,
// small enough to stay in the processor's cache between the read and the
// deframer, and to add little to the memory of a decode.
constexpr std::size_t kReadBlock = std::size_t{256} << 10;

}  // namespace

InputFeed::InputFeed(InputSink& decoder, std::string_view name, std::optional<InputForm> form,
                     const std::atomic<bool>* stop)
    : decoder_(decoder), stop_(stop), form_(form) {
  decoder_.BeginInput(name);
  if (form_) reader_ = InputFormOf(*form_).makeReader(stop_);
}

bool InputFeed::Choose(std::span<const std::uint8_t> head, bool ended) {
  form_ = ChooseInputForm(head.first(std::min(head.size(), kSniffBytes)), ended);
  if (!form_) return false;
  reader_ = InputFormOf(*form_).makeReader(stop_);
  firstBytes_.assign(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(std::min(head.size(), FileSummary::kHeadBytes)));
  return true;
}

void InputFeed::Choose(bool ended) {
  if (!Choose(head_, ended)) return;
  std::vector<std::uint8_t> head;
  head.swap(head_);
  decoder_.SetInputPosition(bytes_, inputSize_);
  reader_->Feed(head, decoder_);
}

void InputFeed::Feed(std::span<const std::uint8_t> bytes) {
  bytes_ += bytes.size();
  // Usually the first piece tells the form: it is read where it lies.
  if (reader_ || (head_.empty() && Choose(bytes, firstBytesTell_))) {
    decoder_.SetInputPosition(bytes_, inputSize_);
    reader_->Feed(bytes, decoder_);
    return;
  }
  head_.insert(head_.end(), bytes.begin(), bytes.end());
  Choose(firstBytesTell_);
}

void InputFeed::Discard() {
  if (reader_) reader_->Discard();
  head_.clear();
}

FileSummary InputFeed::End(std::string error, bool stopped, bool live) {
  if (!reader_) Choose(true);
  if (live) reader_->Discard();  // its writer had not finished the frame
  reader_->Finish(decoder_);
  const KissDrops tally = reader_->Tally();
  FileSummary reading;
  reading.bytes = bytes_;
  reading.form = *form_;
  reading.bytesBeforeFirstFend = tally.bytesBeforeFirstFend;
  reading.brokenEscapes = tally.brokenEscapes;
  reading.error = std::move(error);
  reading.head = std::move(firstBytes_);
  reading.stopped = stopped || (stop_ && stop_->load(std::memory_order_relaxed));
  return decoder_.EndInput(std::move(reading));
}

namespace {

// The loop of DecodeSource, pushing to `sink`; `abandoned` (may be null)
// tells that the frames are no longer wanted.
FileSummary FeedSource(InputSink& sink, ByteSource& source, std::string_view name, const std::atomic<bool>& stop,
                       SourceReading reading, const FrameHandover* abandoned) {
  std::optional<InputFeed> input;
  const auto begin = [&] {
    input.emplace(sink, name, reading.form, &stop);
    input->SetInputSize(source.Size());
    if (source.Live()) input->TellFormFromFirstBytes();
  };
  begin();
  std::string error;
  bool stopped = false;
  try {
    std::vector<std::uint8_t> block(kReadBlock);
    while (!abandoned || !abandoned->Abandoned()) {
      const ReadResult got = source.Read(block, stop);
      if (got.status == ReadResult::Status::Data) {
        input->Feed(std::span(block.data(), got.count));
        if (!reading.exportsAllowed && input->Form() && *input->Form() != InputForm::Kiss) {
          error = "a " + std::string(InputFormOf(*input->Form()).name) + " cannot be followed, only opened whole";
          break;
        }
        continue;
      }
      if (got.status == ReadResult::Status::Lost) {
        input->Discard();  // the next connection's first frame starts afresh
        continue;
      }
      if (got.status == ReadResult::Status::Restarted) {
        input->Discard();
        input->End({}, false, true);
        begin();
        continue;
      }
      stopped = got.status == ReadResult::Status::Stopped;
      if (got.status == ReadResult::Status::Error) error = got.error;
      break;
    }
  } catch (const std::bad_alloc&) {
    // The records decoded so far stay; the input is reported as not read in full.
    error = "out of memory";
  } catch (const std::exception& e) {
    error = e.what();
  }
  return input->End(std::move(error), stopped, source.Live());
}

// A source of known size is read and deframed on a thread of its own: the
// decoder, busy with the frames before, hardly waits for its bytes.
FileSummary DecodeAhead(LogDecoder& decoder, ByteSource& source, std::string_view name,
                        const std::atomic<bool>& stop, SourceReading reading) {
  FrameHandover handover(decoder.MergesDuplicates());
  std::thread reader([&] {
    try {
      FeedSource(handover, source, name, stop, reading, &handover);
    } catch (const std::bad_alloc&) {  // while the input's end was handed on
      handover.ReadingFailed("out of memory");
    } catch (const std::exception& e) {
      handover.ReadingFailed(e.what());
    }
  });
  std::string error;
  try {
    FileSummary summary = handover.DecodeInto(decoder);
    reader.join();
    return summary;
  } catch (const std::bad_alloc&) {
    error = "out of memory";
  } catch (const std::exception& e) {
    error = e.what();
  }
  reader.join();
  return handover.EndAbandoned(decoder, std::move(error));
}

}  // namespace

FileSummary DecodeSource(LogDecoder& decoder, ByteSource& source, std::string_view name,
                         const std::atomic<bool>& stop, SourceReading reading) {
  if (reading.readAhead && !source.Live() && source.Size() > 0) return DecodeAhead(decoder, source, name, stop, reading);
  return FeedSource(decoder, source, name, stop, reading, nullptr);
}

FileSummary DecodeFile(LogDecoder& decoder, const std::string& path, const std::atomic<bool>* stop,
                       SourceReading reading) {
  FileSource file(path);
  if (!file.IsOpen()) {
    InputFeed input(decoder, path, InputForm::Kiss);
    return input.End(file.Error());
  }
  static const std::atomic<bool> never{false};
  return DecodeSource(decoder, file, path, stop ? *stop : never, reading);
}

}  // namespace corvane
