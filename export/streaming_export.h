// CSV and JSON lines written record by record while a decode runs, in the
// same line forms as the exports of a finished decode. For a live run each
// line is flushed as it is written, so a pipe's reader sees a record when it
// arrives and a file is complete whenever the program ends; a decode of
// files leaves the flushing to the stream's buffer.
#pragma once

#include <cstdint>
#include <ostream>

#include "log_decoder.h"

namespace corvane {

class StreamingCsv : public DecodeObserver {
 public:
  // Writes the header line at once.
  StreamingCsv(std::ostream& out, char decimalSeparator, bool flushEachLine = true);
  void OnRecordAccepted(const TelemetryRecord& record, std::int64_t number) override;

 private:
  std::ostream& out_;
  char decimalSeparator_;
  bool flushEachLine_;
};

class StreamingJsonl : public DecodeObserver {
 public:
  explicit StreamingJsonl(std::ostream& out, bool flushEachLine = true) : out_(out), flushEachLine_(flushEachLine) {}
  void OnRecordAccepted(const TelemetryRecord& record, std::int64_t number) override;

 private:
  std::ostream& out_;
  bool flushEachLine_;
};

}  // namespace corvane
