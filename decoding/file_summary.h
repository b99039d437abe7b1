// What the decode of one input gave.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "inputs/input_form.h"

namespace corvane {

struct FileSummary {
  std::string path;
  std::uint64_t bytes = 0;
  std::uint64_t frames = 0;
  std::uint64_t pointingRecords = 0;
  std::uint64_t records = 0;
  std::uint64_t cutOffFrames = 0;
  std::uint64_t rejectedFrames = 0;  // complete data frames that became no record
  std::uint64_t rejectedAsTooShort = 0;  // of those: from QT7ORB-1 but too short; the rest are not from it
  std::uint64_t bytesBeforeFirstFend = 0;  // dropped: they belong to no frame
  std::uint64_t brokenEscapes = 0;         // FESC followed by neither TFEND nor TFESC
  InputForm form = InputForm::Kiss;
  std::uint64_t rejectedEntries = 0;         // lines or objects of an export not in the form
  std::vector<RejectedEntry> rejectedDetails;  // the first kMaxRejectedDetails of them
  std::uint64_t mergedDuplicates = 0;        // frames that became no record as another's duplicate
  std::string error;                 // the system's reason when the input could not be read
  bool stopped = false;              // a stop request ended the reading early
  std::vector<std::uint8_t> head;    // the input's first bytes (up to kHeadBytes), to tell what it is
  bool ok() const { return error.empty(); }
  static constexpr std::size_t kMaxRejectedDetails = 100;
  static constexpr std::size_t kHeadBytes = 256;
};

}  // namespace corvane
