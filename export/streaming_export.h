// CSV and JSON lines written record by record while a live decode runs, in
// the same line forms as the exports of a finished decode. Each line is
// flushed as it is written, so a pipe's reader sees a record when it arrives
// and a file is complete whenever the program ends.
#pragma once

#include <cstdint>
#include <ostream>

#include "log_decoder.h"

namespace corvane {

class StreamingCsv : public DecodeObserver {
 public:
  // Writes the header line at once.
  StreamingCsv(std::ostream& out, char decimalSeparator);
  void OnRecordAccepted(const TelemetryRecord& record, std::int64_t number) override;

 private:
  std::ostream& out_;
  char decimalSeparator_;
};

class StreamingJsonl : public DecodeObserver {
 public:
  explicit StreamingJsonl(std::ostream& out) : out_(out) {}
  void OnRecordAccepted(const TelemetryRecord& record, std::int64_t number) override;

 private:
  std::ostream& out_;
};

}  // namespace corvane
