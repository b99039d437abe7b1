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
double ConvertOutOfRange(std::string_view number) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  return strtod_l(std::string(number).c_str(), nullptr, cLocale);
}

// A text's characters with the blanks inside a number left out, read without
// copying the text: every pointing record's three numbers are read this way.
class NumberCursor {
 public:
  explicit NumberCursor(std::string_view text) : text_(text) {}
  // The next character that counts, or '\0' at the end (which no rule takes).
  char Peek() {
    while (at_ < text_.size() && IsIgnoredInNumber(text_[at_])) ++at_;
    return at_ < text_.size() ? text_[at_] : '\0';
  }
  void Next() { ++at_; }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// The characters of the number as from_chars reads it: on the stack, unless
// a number runs longer than 64 characters, which no station writes.
class NumberChars {
 public:
  void Push(char c) {
    if (size_ < short_.size()) {
      short_[size_] = c;
    } else {
      if (size_ == short_.size()) long_.assign(short_.data(), size_);
      long_.push_back(c);
    }
    ++size_;
  }
  std::size_t Size() const { return size_; }
  void Shorten(std::size_t size) {
    size_ = size;
    if (size_ > short_.size()) long_.resize(size_);
  }
  std::string_view View() const {
    return size_ <= short_.size() ? std::string_view(short_.data(), size_) : std::string_view(long_);
  }

 private:
  std::array<char, 64> short_{};
  std::size_t size_ = 0;
  std::string long_;
};

}  // namespace

double LeadingNumber(std::string_view text) {
  NumberCursor in(text);
  NumberChars number;
  if (const char sign = in.Peek(); sign == '+' || sign == '-') {
    if (sign == '-') number.Push('-');
    in.Next();
  }
  std::size_t digits = 0;
  for (; IsDigit(in.Peek()); in.Next(), ++digits) number.Push(in.Peek());
  if (in.Peek() == '.') {
    number.Push('.');
    for (in.Next(); IsDigit(in.Peek()); in.Next(), ++digits) number.Push(in.Peek());
  }
  if (digits == 0) return 0;
  if (const char e = in.Peek(); e == 'e' || e == 'E' || e == 'd' || e == 'D') {
    const std::size_t mantissaEnd = number.Size();
    number.Push('e');
    in.Next();
    if (const char sign = in.Peek(); sign == '+' || sign == '-') {
      number.Push(sign);
      in.Next();
    }
    const std::size_t firstDigit = number.Size();
    for (; IsDigit(in.Peek()); in.Next()) number.Push(in.Peek());
    if (number.Size() == firstDigit) number.Shorten(mantissaEnd);  // "1e" is just 1
  }
  const std::string_view chars = number.View();
  double value = 0;
  const auto [end, ec] = std::from_chars(chars.data(), chars.data() + chars.size(), value);
  if (ec == std::errc::result_out_of_range) return ConvertOutOfRange(chars);
  if (ec != std::errc{} || end != chars.data() + chars.size()) return 0;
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
  entryLine_ = 0;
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
  if (command == 0 && observer_) {
    // Built in a reused buffer: a fresh string would cost a heap allocation
    // for every data frame of a log.
    addressPair_.assign(CallText(frame.bytes, 2).View());
    addressPair_ += " | ";
    addressPair_ += CallText(frame.bytes, 9).View();
    observer_->OnAddressPair(addressPair_);
  }
  if (command == kPointingCommand) {
    ++summary_.pointingRecords;
    TakePointingRecord(frame);
  } else if (frame.cutOff) {
    Reject(frame, RejectReason::CutOff);
  } else {
    // A record needs its own bytes up to the last telemetry position.
    const bool fromSpacecraft = SourceIsSpacecraft(frame.bytes);
    if (fromSpacecraft && frame.length > kLastTelemetryPosition) {
      AcceptRecord(frame);
    } else {
      ++summary_.rejectedFrames;
      Reject(frame, fromSpacecraft ? RejectReason::TooShort : RejectReason::NotFromSpacecraft);
    }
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

void LogDecoder::Reject(const Frame& frame, RejectReason reason) {
  if (!observer_) return;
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

void LogDecoder::RejectEntry(const RejectedEntry& entry) {
  if (!observer_) return;
  RejectedFrame rejected;
  rejected.file = summary_.path;
  rejected.line = entry.line;
  rejected.reason = RejectReason::BadEntry;
  rejected.detail = entry.reason;
  observer_->OnFrameRejected(rejected);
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
