// Decodes log files into the record store.
//
// A LogDecoder holds everything one decode needs (the KISS reader, the
// pointing state and the store it fills), so a caller can run it on any
// thread. What a window wants to see while a decode runs reaches it through
// a DecodeObserver.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "byte_source.h"
#include "kiss_reader.h"
#include "records.h"

namespace corvane {

class DuplicateMerger;

// What a file holds: a KISS log (with text pointing records or binary time
// stamps), or a frame export of SatNOGS DB in its text or JSON form.
enum class InputForm { Kiss, ExportText, ExportJson };

// A line or object of a frame export that is not in the form.
struct RejectedEntry {
  std::uint64_t line = 0;  // 1-based; for JSON the line the object starts on
  std::string reason;
};

// What one file gave.
struct FileSummary {
  std::string path;
  std::uint64_t bytes = 0;
  std::uint64_t frames = 0;
  std::uint64_t pointingRecords = 0;
  std::uint64_t records = 0;
  std::uint64_t cutOffFrames = 0;
  std::uint64_t rejectedFrames = 0;  // complete data frames that became no record
  std::uint64_t bytesBeforeFirstFend = 0;  // dropped: they belong to no frame
  std::uint64_t brokenEscapes = 0;         // FESC followed by neither TFEND nor TFESC
  InputForm form = InputForm::Kiss;
  std::uint64_t rejectedEntries = 0;         // lines or objects of an export not in the form
  std::vector<RejectedEntry> rejectedDetails;  // the first kMaxRejectedDetails of them
  std::uint64_t mergedDuplicates = 0;        // frames that became no record as another's duplicate
  std::string error;                 // the system's reason when the file could not be read
  bool stopped = false;              // RequestStop() ended the scan early
  bool ok() const { return error.empty(); }
  static constexpr std::size_t kMaxRejectedDetails = 100;
};

// Why a frame of the input became no record.
enum class RejectReason {
  NotFromSpacecraft,    // its source address is not QT7ORB-1
  TooShort,             // it ends before the last telemetry position
  CutOff,               // the input ended inside it
  PointingWithoutTime,  // a pointing record without "UTC": the records after it have no time
  BadEntry,             // a line or object of a frame export not in the form
};

// "not from QT7ORB-1", "too short for the telemetry", ...: the list's words.
std::string_view RejectReasonText(RejectReason reason);

// A frame that became no record, as the decoder hands it on: it points into
// the decoder's buffers and lives only for the call.
struct RejectedFrame {
  std::string_view file;
  bool hasOffset = false;    // KISS input: `offset` is where the frame's opening FEND lies
  std::uint64_t offset = 0;
  std::uint64_t line = 0;    // a frame export's line (of a JSON entry: where it starts), 0 otherwise
  RejectReason reason = RejectReason::NotFromSpacecraft;
  std::string_view detail;   // a bad entry's own reason
  std::int64_t length = 0;   // FrameLength; 0 for a bad entry
  FrameBytes bytes;          // the positions the frame stored
};

class DecodeObserver {
 public:
  virtual ~DecodeObserver() = default;
  // "destination | source" of every data frame with command byte 0.
  virtual void OnAddressPair(std::string_view /*pair*/) {}
  // The time stamp of a pointing record that held "UTC", or of a time record
  // (a binary time stamp, an export frame's time).
  virtual void OnTimeStamp(std::string_view /*utc*/) {}
  // A frame became record `number` (1-based); record.HexDump() is its dump line.
  virtual void OnRecordAccepted(const TelemetryRecord& /*record*/, std::int64_t /*number*/) {}
  // After every frame: how far into the file the scan has read.
  virtual void OnBetweenFrames(std::uint64_t /*bytesRead*/, std::uint64_t /*fileSize*/) {}
  virtual void OnFileEnded(const FileSummary& /*summary*/) {}
  // Every frame as it is interpreted, a time record inserted for a frame's
  // reception just before that frame: what a recording of the input holds.
  virtual void OnFrame(const Frame& /*frame*/) {}
  // A frame that became no record, and why; also every bad entry of a frame
  // export. A frame merged into an earlier record as its duplicate is not one.
  virtual void OnFrameRejected(const RejectedFrame& /*frame*/) {}
};

// The number at the start of a text: blanks, tabs and line feeds are ignored,
// "." is the decimal point, E or D starts an exponent; 0 when the text does
// not begin with a number.
double LeadingNumber(std::string_view text);

// Address text of an AX.25 call sign field at positions first..first+5 and its
// SSID byte at first+6: characters shifted right by one, blanks trimmed, "-n"
// for a non-zero SSID.
std::string AddressText(FrameBytes frame, int first);

// Accepted records reach the observer as views of the frame and the run in
// force; the record store, when there is one, is one more consumer of them.
class LogDecoder {
 public:
  // `stopRequest` is a stop request owned by the caller (a background job),
  // which the decoder listens to instead of its own.
  explicit LogDecoder(Records& records, DecodeObserver* observer = nullptr, std::atomic<bool>* stopRequest = nullptr);
  // A decode that keeps no records: its observer sees each record during
  // OnRecordAccepted only, numbered on from one input to the next. Merging
  // duplicates needs a store and is off.
  explicit LogDecoder(DecodeObserver* observer, std::atomic<bool>* stopRequest = nullptr);

  // Decodes one file of any form DecodeInput tells apart (a KISS log or a
  // frame export), appending its accepted frames to the store.
  FileSummary DecodeLogFile(const std::string& path);
  // Decodes what `source` delivers until it ends, fails or a stop is asked
  // for; the records are filed under `name`.
  FileSummary Decode(ByteSource& source, std::string_view name);

  // Decoding of input that is not a file: BeginInput, Feed as often as
  // needed, EndInput. DecodeLogFile is built on these.
  void BeginInput(std::string_view name);
  void Feed(std::span<const std::uint8_t> bytes);
  FileSummary EndInput();

  // Interprets one unescaped frame (address texts, pointing record, acceptance).
  void InterpretFrame(const Frame& frame);

  // Input that comes as frames with a time of their own (a frame export):
  // between BeginInput and EndInput, a time record before each frame, as a
  // binary time stamp would give it, and the station that received it.
  void TakeTimeRecord(std::int64_t unixMs);
  void SetStation(std::string_view station);
  // The line of the export the next frame comes from, for its rejection.
  void SetEntryLine(std::uint64_t line) { entryLine_ = line; }
  // A line or object of a frame export that is not in the form.
  void RejectEntry(const RejectedEntry& entry);
  // The summary of the input being decoded, for a source to count what only
  // it sees (bytes of an export, its rejected entries, a failed read).
  FileSummary& CurrentSummary() { return summary_; }
  const std::atomic<bool>& StopFlag() const { return *stopRequest_; }

  // With a merger, a frame that repeats a record of the merger's Open
  // becomes no record (see DuplicateMerger); null turns merging off.
  void MergeDuplicates(DuplicateMerger* merger) { merger_ = merger; }
  // For a TNC's stream, whose frames carry no time: before every frame that
  // is not a pointing record, unless the input delivered a pointing record
  // since the previous such frame, the pointing record "Time: YYYY-MM-DD
  // HH:MM:SS.mmm UTC" of `receptionTime()` is interpreted as if received.
  using ReceptionClock = std::function<std::chrono::system_clock::time_point()>;
  void StampReceptionTimes(ReceptionClock receptionTime) { receptionTime_ = std::move(receptionTime); }

  // Asks a running decode (on another thread) to stop soon. The request holds
  // for the decoder's life: later decodes end at once with `stopped` set.
  void RequestStop() { stopRequest_->store(true, std::memory_order_relaxed); }
  bool StopRequested() const { return stopRequest_->load(std::memory_order_relaxed); }

  const std::string& LastUtc() const { return lastUtc_; }
  // Records accepted so far by a decoder without a store, over all inputs.
  std::int64_t UnstoredRecords() const { return unstoredRecords_; }
  double LastAzimuth() const { return lastAzimuth_; }
  double LastElevation() const { return lastElevation_; }
  double LastIllumination() const { return lastIllumination_; }

 private:
  class FrameSink : public FrameHandler {
   public:
    explicit FrameSink(LogDecoder& decoder) : decoder_(decoder) {}
    void OnFrame(const Frame& frame) override;

   private:
    LogDecoder& decoder_;
  };

  void TakePointingRecord(const Frame& frame);
  void StampReception(std::uint8_t command);
  // A live input broke off: the frame being collected is void.
  void RestartInput(std::string_view name);
  void AcceptRecord(const Frame& frame);
  void Reject(const Frame& frame, RejectReason reason);

  // The record as observers see it: the frame's stored bytes and the run.
  TelemetryRecord ViewOf(FrameBytes frame);

  Records* records_;  // null: the records are not kept
  DecodeObserver* observer_;
  std::int64_t unstoredRecords_ = 0;
  // The run in force, for views of records not kept.
  std::string file_;
  std::string station_;
  RecordOrigin origin_{&file_, &station_};
  RecordRun run_{&lastUtc_, &origin_, {}};
  KissReader kiss_;
  FrameSink sink_{*this};
  FileSummary summary_;
  std::uint64_t fileSize_ = 0;
  std::string lastUtc_;
  double lastAzimuth_ = 0;
  double lastElevation_ = 0;
  double lastIllumination_ = 0;
  std::string addressPair_;  // reused: one data frame's "destination | source"
  DuplicateMerger* merger_ = nullptr;
  std::uint64_t entryLine_ = 0;  // 0: the frames come from KISS input
  ReceptionClock receptionTime_;
  bool pointingSinceData_ = false;  // a pointing record came after the latest other frame
  std::string receptionText_;        // reused: an inserted time record's frame
  std::atomic<bool> ownStopRequest_{false};
  std::atomic<bool>* stopRequest_;
};

}  // namespace corvane
