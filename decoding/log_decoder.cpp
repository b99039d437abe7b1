#include "log_decoder.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <vector>

#include "duplicate_merger.h"
#include "file_source.h"
#include "input_decode.h"
#include "utc_time.h"
#include "live_clock.h"

namespace corvane {

namespace {

constexpr std::uint8_t kPointingCommand = 9;
constexpr std::string_view kSpacecraft = "QT7ORB-1";
constexpr std::size_t kReadBlock = 1u << 20;

bool IsIgnoredInNumber(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits too many for from_chars' range: read them again in the C locale,
// which gives infinity, zero or a subnormal as the value calls for.
double ConvertOutOfRange(const std::string& number) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  return strtod_l(number.c_str(), nullptr, cLocale);
}

}  // namespace

double LeadingNumber(std::string_view text) {
  std::string compact;
  compact.reserve(text.size());
  for (const char c : text)
    if (!IsIgnoredInNumber(c)) compact.push_back(c);

  std::size_t i = 0;
  std::string number;
  if (i < compact.size() && (compact[i] == '+' || compact[i] == '-')) {
    if (compact[i] == '-') number.push_back('-');
    ++i;
  }
  std::size_t digits = 0;
  for (; i < compact.size() && IsDigit(compact[i]); ++i, ++digits) number.push_back(compact[i]);
  if (i < compact.size() && compact[i] == '.') {
    number.push_back('.');
    for (++i; i < compact.size() && IsDigit(compact[i]); ++i, ++digits) number.push_back(compact[i]);
  }
  if (digits == 0) return 0;
  if (i < compact.size() && (compact[i] == 'e' || compact[i] == 'E' || compact[i] == 'd' || compact[i] == 'D')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < compact.size() && (compact[j] == '+' || compact[j] == '-')) exponent.push_back(compact[j++]);
    const std::size_t firstDigit = j;
    for (; j < compact.size() && IsDigit(compact[j]); ++j) exponent.push_back(compact[j]);
    if (j > firstDigit) number += exponent;  // "1e" is just 1
  }
  const char* begin = number.data();
  double value = 0;
  const auto [end, ec] = std::from_chars(begin, begin + number.size(), value);
  if (ec == std::errc::result_out_of_range) return ConvertOutOfRange(number);
  if (ec != std::errc{} || end != begin + number.size()) return 0;
  return value;
}

namespace {

// An address text without a heap allocation: every frame's source address is
// built to decide whether it becomes a record.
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

}  // namespace

std::string AddressText(FrameBytes frame, int first) { return std::string(CallText(frame, first).View()); }

LogDecoder::LogDecoder(Records& records, DecodeObserver* observer, std::atomic<bool>* stopRequest)
    : records_(&records), observer_(observer), stopRequest_(stopRequest ? stopRequest : &ownStopRequest_) {}

LogDecoder::LogDecoder(DecodeObserver* observer, std::atomic<bool>* stopRequest)
    : records_(nullptr), observer_(observer), stopRequest_(stopRequest ? stopRequest : &ownStopRequest_) {}

void LogDecoder::FrameSink::OnFrame(const Frame& frame) { decoder_.InterpretFrame(frame); }

void LogDecoder::BeginInput(std::string_view name) {
  kiss_.Reset();
  summary_ = FileSummary{};
  summary_.path = std::string(name);
  fileSize_ = 0;
  // Time stamp and pointing numbers belong to the file they were read from.
  lastUtc_.clear();
  lastAzimuth_ = lastElevation_ = lastIllumination_ = 0;
  pointingSinceData_ = false;
  file_.assign(name);
  station_.clear();
  if (records_) records_->BeginFile(name);
}

void LogDecoder::Feed(std::span<const std::uint8_t> bytes) {
  kiss_.Feed(bytes, sink_);
  summary_.bytes += bytes.size();
}

FileSummary LogDecoder::EndInput() {
  kiss_.Finish(sink_);
  summary_.bytesBeforeFirstFend = kiss_.Drops().bytesBeforeFirstFend;
  summary_.brokenEscapes = kiss_.Drops().brokenEscapes;
  if (observer_) observer_->OnFileEnded(summary_);
  return summary_;
}

void LogDecoder::InterpretFrame(const Frame& frame) {
  const std::uint8_t command = FrameByte(frame.bytes, 1);
  if (receptionTime_) StampReception(command);
  if (observer_) observer_->OnFrame(frame);
  ++summary_.frames;
  if (frame.cutOff) ++summary_.cutOffFrames;
  const CallText source(frame.bytes, 9);
  if (command == 0 && observer_) {
    // Built in a reused buffer: a fresh string would cost a heap allocation
    // for every data frame of a log.
    addressPair_.assign(CallText(frame.bytes, 2).View());
    addressPair_ += " | ";
    addressPair_ += source.View();
    observer_->OnAddressPair(addressPair_);
  }
  if (command == kPointingCommand) {
    ++summary_.pointingRecords;
    TakePointingRecord(frame);
  } else if (!frame.cutOff) {
    // A record needs its own bytes up to the last telemetry position.
    if (source.View().find(kSpacecraft) != std::string_view::npos && frame.length > kLastTelemetryPosition)
      AcceptRecord(frame);
    else
      ++summary_.rejectedFrames;
  }
  if (observer_) observer_->OnBetweenFrames(summary_.bytes, fileSize_);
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
  const std::int64_t last = std::min<std::int64_t>(frame.length - 1, static_cast<std::int64_t>(frame.bytes.size()));
  pointingText_.clear();
  if (last >= 2) pointingText_.assign(frame.bytes.begin() + 1, frame.bytes.begin() + last);
  const std::string_view text = pointingText_;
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
  if (observer_) observer_->OnTimeStamp(lastUtc_);
}

void LogDecoder::TakeTimeRecord(std::int64_t unixMs) {
  lastUtc_ = UtcRecordText(unixMs);
  if (observer_) observer_->OnTimeStamp(lastUtc_);
}

void LogDecoder::SetStation(std::string_view station) {
  station_.assign(station);
  if (records_) records_->SetStation(station);
}

TelemetryRecord LogDecoder::ViewOf(FrameBytes frame) {
  run_.pointing = {lastAzimuth_, lastElevation_, lastIllumination_};
  return TelemetryRecord(frame.first(std::min(frame.size(), kFrameCapacity)), run_);
}

void LogDecoder::AcceptRecord(const Frame& frame) {
  if (!records_) {
    ++summary_.records;
    ++unstoredRecords_;
    if (observer_) observer_->OnRecordAccepted(ViewOf(frame.bytes), unstoredRecords_);
    return;
  }
  if (merger_) {
    if (const std::int64_t earlier = merger_->Find(*records_, frame.bytes, lastUtc_)) {
      records_->NoteOrigin(earlier);
      ++summary_.mergedDuplicates;
      return;
    }
  }
  // The store takes the run as it stands when a record needs it.
  records_->SetUtc(lastUtc_);
  records_->SetPointing({lastAzimuth_, lastElevation_, lastIllumination_});
  records_->Append(frame.bytes);
  ++summary_.records;
  if (merger_) merger_->Remember(frame.bytes, lastUtc_, records_->RecordCount());
  if (observer_) {
    const std::int64_t number = records_->RecordCount();
    observer_->OnRecordAccepted(records_->At(number), number);
  }
}

FileSummary LogDecoder::DecodeLogFile(const std::string& path) {
  FileSource file(path);
  if (!file.IsOpen()) {
    BeginInput(path);
    summary_.error = file.Error();
    if (observer_) observer_->OnFileEnded(summary_);
    return summary_;
  }
  return DecodeInput(*this, file, path);
}

void LogDecoder::RestartInput(std::string_view name) {
  kiss_.Discard();
  EndInput();
  BeginInput(name);
}

FileSummary LogDecoder::Decode(ByteSource& source, std::string_view name) {
  BeginInput(name);
  fileSize_ = source.Size();
  try {
    std::vector<std::uint8_t> block(kReadBlock);
    for (;;) {
      const ReadResult got = source.Read(block, *stopRequest_);
      if (got.status == ReadResult::Status::Data) {
        Feed(std::span(block.data(), got.count));
        continue;
      }
      if (got.status == ReadResult::Status::Lost) {
        kiss_.Discard();  // the next connection's first frame starts afresh
        continue;
      }
      if (got.status == ReadResult::Status::Restarted) {
        RestartInput(name);
        continue;
      }
      if (got.status == ReadResult::Status::Stopped) summary_.stopped = true;
      if (got.status == ReadResult::Status::Error) summary_.error = got.error;
      break;
    }
    if (source.Live()) kiss_.Discard();  // its writer had not finished the frame
    return EndInput();
  } catch (const std::bad_alloc&) {
    // The records decoded so far stay; the input is reported as not read in full.
    summary_.error = "out of memory";
  } catch (const std::exception& e) {
    summary_.error = e.what();
  }
  if (observer_) observer_->OnFileEnded(summary_);
  return summary_;
}

}  // namespace corvane
