#include "log_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "duplicate_merger.h"
#include "leading_number.h"
#include "live_clock.h"
#include "utc_time.h"

namespace corvane {

namespace {

constexpr std::uint8_t kPointingCommand = 9;
constexpr std::string_view kSpacecraft = "QT7ORB-1";

// An address text without a heap allocation: the address pair of every data
// frame is built for the observers (acceptance reads the bytes instead).
class CallText {
 public:
  CallText(FrameBytes frame, int first) {
    char call[6];
    for (int i = 0; i < 6; ++i) call[i] = static_cast<char>(ShiftRight(FrameByte(frame, first + i), 1));
    int begin = 0, end = 6;
    while (begin < end && call[begin] == ' ') ++begin;
    while (end > begin && call[end - 1] == ' ') --end;
    for (int i = begin; i < end; ++i) chars_[size_++] = call[i];
    const int ssid = (FrameByte(frame, first + 6) & 0x1E) / 2;
    if (ssid > 0) {
      chars_[size_++] = '-';
      if (ssid >= 10) chars_[size_++] = '1';
      chars_[size_++] = static_cast<char>('0' + ssid % 10);
    }
  }
  std::string_view View() const { return {chars_.data(), size_}; }

 private:
  std::array<char, 9> chars_{};
  std::size_t size_ = 0;
};

// Whether the source address text (positions 9 to 15) holds "QT7ORB-1",
// read from the bytes without building the text: the text is the call sign
// (at most six characters, blanks trimmed) and "-SSID", nine characters at
// most, so the name can only start it. That takes the call sign QT7ORB and
// an SSID whose text begins with 1: 1 or 10 to 15.
bool SourceIsSpacecraft(FrameBytes frame) {
  constexpr std::string_view kCall = kSpacecraft.substr(0, 6);
  for (int i = 0; i < 6; ++i)  // the characters are shifted left by one
    if ((FrameByte(frame, 9 + i) >> 1) != static_cast<std::uint8_t>(kCall[static_cast<std::size_t>(i)])) return false;
  const int ssid = (FrameByte(frame, 15) & 0x1E) / 2;
  return ssid == 1 || ssid >= 10;
}

}  // namespace

std::string_view RejectReasonText(RejectReason reason) {
  switch (reason) {
    case RejectReason::NotFromSpacecraft: return "not from QT7ORB-1";
    case RejectReason::TooShort: return "too short for the telemetry";
    case RejectReason::CutOff: return "cut off at the end of the file";
    case RejectReason::PointingWithoutTime: return "a pointing record without a time stamp";
    case RejectReason::BadEntry: return "a bad entry of an imported export";
  }
  return {};
}

std::string AddressText(FrameBytes frame, int first) { return std::string(CallText(frame, first).View()); }

LogDecoder::LogDecoder(Records& records, DecodeObserver* observer)
    : records_(&records), observer_(observer), wants_(observer ? observer->Wants() : DecodeEvents()) {}

LogDecoder::LogDecoder(DecodeObserver* observer)
    : records_(nullptr), observer_(observer), wants_(observer ? observer->Wants() : DecodeEvents()) {}

void LogDecoder::BeginInput(std::string_view name) {
  summary_ = FileSummary{};
  summary_.path = std::string(name);
  bytesRead_ = inputSize_ = 0;
  entryLine_ = 0;
  // Time stamp and pointing numbers belong to the input they were read from.
  lastUtc_.clear();
  lastAzimuth_ = lastElevation_ = lastIllumination_ = 0;
  pointingSinceData_ = false;
  pairTold_ = false;
  latestAddressesSeen_ = false;
  latestStoredRecord_ = 0;
  framesToProgress_ = kFramesPerProgress;
  wants_ = observer_ ? observer_->Wants() : DecodeEvents();
  file_.assign(name);
  station_.clear();
  if (records_) records_->BeginFile(name);
  if (merger_ && !records_) merger_->BeginInput(name);
}

FileSummary LogDecoder::EndInput(FileSummary reading) {
  reading.path = summary_.path;
  reading.frames = summary_.frames;
  reading.pointingRecords = summary_.pointingRecords;
  reading.records = summary_.records;
  reading.cutOffFrames = summary_.cutOffFrames;
  reading.rejectedFrames = summary_.rejectedFrames;
  reading.rejectedAsTooShort = summary_.rejectedAsTooShort;
  reading.mergedDuplicates = summary_.mergedDuplicates;
  reading.rejectedEntries = summary_.rejectedEntries;
  reading.rejectedDetails = std::move(summary_.rejectedDetails);
  summary_ = FileSummary{};
  if (Told(DecodeEvent::Progress)) TellProgress(true);
  if (Told(DecodeEvent::FileEnded)) observer_->OnFileEnded(reading);
  return reading;
}

void LogDecoder::Foresee(std::uint64_t wholeHash) {
  if (merger_ && wholeHash != 0) merger_->Prefetch(wholeHash);
}

void LogDecoder::OnExportedFrame(const Frame& frame, std::int64_t unixMs, std::string_view station,
                                 std::uint64_t line) {
  SetStation(station);
  TakeTimeRecord(unixMs);
  entryLine_ = line;
  InterpretFrame(frame);
}

void LogDecoder::InterpretFrame(const Frame& frame) {
  const std::uint8_t command = FrameByte(frame.bytes, 1);
  if (receptionTime_) StampReception(command);
  if (Told(DecodeEvent::Frame)) observer_->OnFrame(frame);
  ++summary_.frames;
  if (frame.cutOff) ++summary_.cutOffFrames;
  if (command == 0 && Told(DecodeEvent::AddressPair)) TellAddressPair(frame.bytes);
  const std::int64_t recordsBefore = records_ ? records_->RecordCount() : 0;
  if (command == kPointingCommand) {
    ++summary_.pointingRecords;
    // A decode that keeps nothing and tells no one only counts: the time
    // stamp and numbers would go unread, and reading them was a fifth of
    // the summary's work.
    if (records_ || observer_ || merger_) TakePointingRecord(frame);
  } else if (frame.cutOff) {
    Reject(frame, RejectReason::CutOff);
  } else {
    // A record needs its own bytes up to the last telemetry position.
    const bool fromSpacecraft = SourceIsSpacecraft(frame.bytes);
    if (fromSpacecraft && frame.length > kLastTelemetryPosition) {
      AcceptRecord(frame);
    } else {
      ++summary_.rejectedFrames;
      if (fromSpacecraft) ++summary_.rejectedAsTooShort;
      Reject(frame, fromSpacecraft ? RejectReason::TooShort : RejectReason::NotFromSpacecraft);
    }
  }
  if (command == 0 && Told(DecodeEvent::Progress)) NoteLatestAddresses(frame.bytes, recordsBefore);
  if (Told(DecodeEvent::BetweenFrames)) observer_->OnBetweenFrames(bytesRead_, inputSize_);
  if (Told(DecodeEvent::Progress) && --framesToProgress_ == 0) {
    framesToProgress_ = kFramesPerProgress;
    TellProgress(false);
  }
}

void LogDecoder::NoteLatestAddresses(FrameBytes frame, std::int64_t recordsBefore) {
  latestAddressesSeen_ = true;
  if (records_ && records_->RecordCount() > recordsBefore) {
    latestStoredRecord_ = records_->RecordCount();
    return;
  }
  latestStoredRecord_ = 0;
  if (frame.size() >= latestAddresses_.size()) {
    std::memcpy(latestAddresses_.data(), frame.data(), latestAddresses_.size());
  } else {
    for (std::size_t i = 0; i < latestAddresses_.size(); ++i) latestAddresses_[i] = FrameByte(frame, 1 + static_cast<int>(i));
  }
}

void LogDecoder::TellProgress(bool inputEnded) {
  ProgressStep step;
  step.inputEnded = inputEnded;
  step.bytesRead = bytesRead_;
  step.inputSize = inputSize_;
  step.utc = lastUtc_;
  step.decoder = this;
  observer_->OnProgress(step);
}

std::string_view LogDecoder::ProgressAddressPair() const {
  if (!latestAddressesSeen_) return {};
  std::optional<TelemetryRecord> stored;
  if (latestStoredRecord_ > 0) stored.emplace(records_->At(latestStoredRecord_));
  const FrameBytes latest = stored ? stored->Frame() : FrameBytes(latestAddresses_);
  progressPair_.assign(CallText(latest, 2).View());
  progressPair_ += " | ";
  progressPair_ += CallText(latest, 9).View();
  return progressPair_;
}

std::string_view ProgressStep::AddressPair() const { return decoder ? decoder->ProgressAddressPair() : std::string_view(); }

// Most data frames of a log come from one pair of stations: the text is
// built, into a reused buffer, only for a frame whose address bytes differ.
void LogDecoder::TellAddressPair(FrameBytes frame) {
  std::array<std::uint8_t, kAddressBytes> addresses;
  if (frame.size() > kAddressBytes) {  // position 2 is frame[1]
    std::memcpy(addresses.data(), frame.data() + 1, kAddressBytes);
  } else {
    for (std::size_t i = 0; i < kAddressBytes; ++i) addresses[i] = FrameByte(frame, 2 + static_cast<int>(i));
  }
  if (pairTold_ && addresses == toldAddresses_) return;
  toldAddresses_ = addresses;
  pairTold_ = true;
  addressPair_.assign(CallText(frame, 2).View());
  addressPair_ += " | ";
  addressPair_ += CallText(frame, 9).View();
  observer_->OnAddressPair(addressPair_);
}

void LogDecoder::StampReception(std::uint8_t command) {
  if (command == kPointingCommand) {
    pointingSinceData_ = true;
    return;
  }
  if (!pointingSinceData_) {
    // Positions: the command byte, the text, the closing FEND.
    receptionText_.assign(1, static_cast<char>(kPointingCommand));
    receptionText_ += ReceptionTimeRecord(receptionTime_());
    receptionText_ += static_cast<char>(kFend);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(receptionText_.data());
    InterpretFrame(Frame{FrameBytes(bytes, receptionText_.size()), static_cast<std::int64_t>(receptionText_.size()), false});
  }
  pointingSinceData_ = false;
}

void LogDecoder::TakePointingRecord(const Frame& frame) {
  // The text runs from position 2 up to the position before the closing
  // FEND, as far as the frame stored it; one byte is one (Latin-1) character.
  // Read in place, without a copy.
  const std::int64_t last = std::min<std::int64_t>(frame.length - 1, static_cast<std::int64_t>(frame.bytes.size()));
  const std::string_view text =
      last >= 2 ? std::string_view(reinterpret_cast<const char*>(frame.bytes.data()) + 1, static_cast<std::size_t>(last - 1))
                : std::string_view();
  if (text.size() == 8) {
    // gr-satellites' time stamp: milliseconds since 1970, most significant
    // byte first. No text of 8 printable characters falls in the range.
    std::uint64_t ms = 0;
    for (const char c : text) ms = ms << 8 | static_cast<std::uint8_t>(c);
    if (ms >= static_cast<std::uint64_t>(kFirstStampMs) && ms < static_cast<std::uint64_t>(kEndStampMs)) {
      TakeTimeRecord(static_cast<std::int64_t>(ms));
      return;
    }
  }
  if (text.find("UTC") == std::string_view::npos) {
    Reject(frame, RejectReason::PointingWithoutTime);
    lastUtc_.clear();
    return;
  }
  // Fields are separated by ";": the time stamp, azimuth, elevation and
  // illumination; any further fields are ignored.
  std::array<std::string_view, 4> fields;
  std::size_t count = 0;
  for (std::size_t start = 0; count < fields.size();) {
    const std::size_t semicolon = text.find(';', start);
    fields[count++] = text.substr(start, semicolon == std::string_view::npos ? semicolon : semicolon - start);
    if (semicolon == std::string_view::npos) break;
    start = semicolon + 1;
  }
  const std::size_t utcAt = fields[0].find("UTC");
  // Keep the 25 characters before "UTC", "UTC" and one more; with fewer
  // characters in front, keep the whole text.
  lastUtc_ = utcAt != std::string_view::npos && utcAt >= 25 ? fields[0].substr(utcAt - 25, 29) : text;
  if (count > 1) lastAzimuth_ = LeadingNumber(fields[1]);
  if (count > 2) lastElevation_ = LeadingNumber(fields[2]);
  if (count > 3) lastIllumination_ = LeadingNumber(fields[3]);
  if (Told(DecodeEvent::TimeStamp)) observer_->OnTimeStamp(lastUtc_);
}

void LogDecoder::TakeTimeRecord(std::int64_t unixMs) {
  lastUtc_ = UtcRecordText(unixMs);
  if (Told(DecodeEvent::TimeStamp)) observer_->OnTimeStamp(lastUtc_);
}

void LogDecoder::SetStation(std::string_view station) {
  station_.assign(station);
  if (records_) records_->SetStation(station);
}

TelemetryRecord LogDecoder::ViewOf(FrameBytes frame) {
  run_.utc = lastUtc_;
  run_.pointing = {lastAzimuth_, lastElevation_, lastIllumination_};
  return TelemetryRecord(frame.first(std::min(frame.size(), kFrameCapacity)), run_);
}

void LogDecoder::Reject(const Frame& frame, RejectReason reason) {
  if (!Told(DecodeEvent::FrameRejected)) return;
  RejectedFrame rejected;
  rejected.file = summary_.path;
  rejected.hasOffset = entryLine_ == 0;
  rejected.offset = frame.offset;
  rejected.line = entryLine_;
  rejected.reason = reason;
  rejected.length = frame.length;
  rejected.bytes = frame.bytes;
  observer_->OnFrameRejected(rejected);
}

void LogDecoder::OnBadEntry(const RejectedEntry& entry) {
  ++summary_.rejectedEntries;
  if (summary_.rejectedDetails.size() < FileSummary::kMaxRejectedDetails) summary_.rejectedDetails.push_back(entry);
  if (!Told(DecodeEvent::FrameRejected)) return;
  RejectedFrame rejected;
  rejected.file = summary_.path;
  rejected.line = entry.line;
  rejected.reason = RejectReason::BadEntry;
  rejected.detail = entry.reason;
  observer_->OnFrameRejected(rejected);
}

void LogDecoder::AcceptRecord(const Frame& frame) {
  if (!records_) {
    if (merger_) {
      merger_->Fetch(frame);
      if (merger_->Find(frame, lastUtc_)) {
        ++summary_.mergedDuplicates;
        return;
      }
    }
    ++summary_.records;
    ++unstoredRecords_;
    if (merger_) merger_->Remember(frame, unstoredRecords_, lastUtc_, entryLine_ == 0);
    if (Told(DecodeEvent::RecordAccepted)) observer_->OnRecordAccepted(ViewOf(frame.bytes), unstoredRecords_);
    return;
  }
  // With merging, the frame is stored while its place in the index is
  // fetched: the index is large and read at random.
  if (merger_) merger_->Fetch(frame);
  const Records::Staged staged = records_->Stage(frame.bytes);
  if (merger_) {
    if (const std::int64_t earlier = merger_->Find(*records_, frame, lastUtc_)) {
      records_->Withdraw(staged);
      records_->NoteOrigin(earlier);
      ++summary_.mergedDuplicates;
      return;
    }
  }
  // The store takes the run as it stands when a record needs it.
  records_->SetUtc(lastUtc_);
  records_->SetPointing({lastAzimuth_, lastElevation_, lastIllumination_});
  records_->Commit(staged);
  ++summary_.records;
  if (merger_) merger_->Remember(frame, records_->RecordCount());
  if (Told(DecodeEvent::RecordAccepted)) {
    const std::int64_t number = records_->RecordCount();
    observer_->OnRecordAccepted(records_->Newest(frame.bytes), number);
  }
}

}  // namespace corvane
