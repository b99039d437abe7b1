// Turns frames into records.
//
// A LogDecoder is pushed the frames an input form's reader finds (see
// inputs/input_form.h), interprets pointing records and time records, decides
// which frames become records and tells its observer what became of each; it
// does no I/O. It holds everything one decode needs (the pointing state and
// the store it fills), so a caller can run it on any thread.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "file_summary.h"
#include "inputs/input_form.h"
#include "kiss_reader.h"
#include "records.h"

namespace corvane {

class DuplicateMerger;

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

// The events of DecodeObserver, as bits: an observer says once which ones it
// wants, and the decoder builds and calls only what some observer wants.
enum class DecodeEvent : std::uint8_t {
  AddressPair = 1 << 0,
  TimeStamp = 1 << 1,
  RecordAccepted = 1 << 2,
  BetweenFrames = 1 << 3,
  FileEnded = 1 << 4,
  Frame = 1 << 5,
  FrameRejected = 1 << 6,
  Progress = 1 << 7,
};

class DecodeEvents {
 public:
  constexpr DecodeEvents() = default;
  constexpr DecodeEvents(std::initializer_list<DecodeEvent> events) {
    for (const DecodeEvent event : events) bits_ |= static_cast<std::uint8_t>(event);
  }
  static constexpr DecodeEvents All() { return FromBits(0xFF); }
  constexpr bool Has(DecodeEvent event) const { return (bits_ & static_cast<std::uint8_t>(event)) != 0; }
  constexpr bool operator==(const DecodeEvents&) const = default;
  friend constexpr DecodeEvents operator|(DecodeEvents a, DecodeEvents b) { return FromBits(a.bits_ | b.bits_); }

 private:
  static constexpr DecodeEvents FromBits(unsigned bits) {
    DecodeEvents events;
    events.bits_ = static_cast<std::uint8_t>(bits);
    return events;
  }
  std::uint8_t bits_ = 0;
};

class LogDecoder;

// Where the reading of an input has come, told every kFramesPerProgress
// frames and once more when the input ends: enough for a progress display,
// for a fraction of what telling every frame costs. Valid during the call.
struct ProgressStep {
  std::uint64_t bytesRead = 0;
  std::uint64_t inputSize = 0;
  // The time stamp in force (see OnTimeStamp); empty before the first one.
  std::string_view utc;
  bool inputEnded = false;  // the input's last step, told before its end
  // "destination | source" of the input's latest data frame with command
  // byte 0; empty before the first one. Made when asked: a display that
  // shows a few steps a second spares the decode the text of the others.
  std::string_view AddressPair() const;

  const LogDecoder* decoder = nullptr;  // of the pair
};

class DecodeObserver {
 public:
  virtual ~DecodeObserver() = default;
  // The events this observer is told of, asked when it is attached (and by
  // the decoder at the start of every input); the others go untold. An
  // observer's wants stay the same.
  virtual DecodeEvents Wants() const { return DecodeEvents::All(); }
  // "destination | source" of a data frame with command byte 0: of an
  // input's first such frame and of every one whose addresses differ from
  // the previous one's (a repeated pair is not told again).
  virtual void OnAddressPair(std::string_view /*pair*/) {}
  // The time stamp of a pointing record that held "UTC", or of a time record
  // (a binary time stamp, an export frame's time).
  virtual void OnTimeStamp(std::string_view /*utc*/) {}
  // A frame became record `number` (1-based); record.HexDump() is its dump
  // line. The view reads the frame the decoder holds, with or without a
  // store: it lives for the call, and an observer copies what it keeps.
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
  // See ProgressStep.
  virtual void OnProgress(const ProgressStep& /*step*/) {}
};

// Address text of an AX.25 call sign field at positions first..first+5 and its
// SSID byte at first+6: characters shifted right by one, blanks trimmed, "-n"
// for a non-zero SSID.
std::string AddressText(FrameBytes frame, int first);

// What an input's feed pushes to: a decoder, or a hand-over of the frames to
// a decoder on another thread (FrameHandover). One input: BeginInput, its
// frames with the positions reached, EndInput.
class InputSink : public InputHandler {
 public:
  virtual void BeginInput(std::string_view name) = 0;
  virtual void SetInputPosition(std::uint64_t bytesRead, std::uint64_t inputSize) = 0;
  virtual FileSummary EndInput(FileSummary reading) = 0;
};

// Accepted records reach the observer as views of the frame and the run in
// force; the record store, when there is one, is one more consumer of them.
class LogDecoder final : public InputSink {
 public:
  static constexpr std::uint64_t kFramesPerProgress = 64;

  explicit LogDecoder(Records& records, DecodeObserver* observer = nullptr);
  // A decode that keeps no records: its observer sees each record during
  // OnRecordAccepted only, numbered on from one input to the next. A merger
  // for it keeps the records' frames in LoggedFrames. Without an observer or
  // merger it only counts, and leaves the pointing records' texts unread
  // (LastUtc and the pointing numbers stay empty).
  explicit LogDecoder(DecodeObserver* observer);
  // Views handed to observers point into the decoder.
  LogDecoder(const LogDecoder&) = delete;
  LogDecoder& operator=(const LogDecoder&) = delete;

  // One input: BeginInput, its frames, EndInput. A new input starts without
  // time stamp, pointing numbers or station: they belong to the input they
  // were read from.
  void BeginInput(std::string_view name) override;
  // How far the reading of the input has come, for the observer's progress.
  void SetInputPosition(std::uint64_t bytesRead, std::uint64_t inputSize) override {
    bytesRead_ = bytesRead;
    inputSize_ = inputSize;
  }
  // `reading` is what the reading of the input found (its bytes, form,
  // reader's drops, a failure); the decoder adds what it counted and tells
  // the observer. The summary of the input.
  FileSummary EndInput(FileSummary reading) override;

  // InputHandler: a KISS frame (data or pointing), an export's frame with
  // its reception time and station, an export's bad entry.
  void OnFrame(const Frame& frame) override { InterpretFrame(frame); }
  void OnExportedFrame(const Frame& frame, std::int64_t unixMs, std::string_view station, std::uint64_t line) override;
  void OnBadEntry(const RejectedEntry& entry) override;

  // With a merger, a frame that repeats a record of the merger's Open
  // becomes no record (see DuplicateMerger); null turns merging off. A
  // decoder with a store needs a merger that compares with the store, one
  // without a merger that keeps LoggedFrames. Set before the first input.
  void MergeDuplicates(DuplicateMerger* merger) { merger_ = merger; }
  bool MergesDuplicates() const { return merger_ != nullptr; }
  // A frame with this wholeHash (0: none) comes soon: with merging, its place
  // in the index is asked for now, as the index is large and read at random.
  void Foresee(std::uint64_t wholeHash);
  // For a TNC's stream, whose frames carry no time: before every frame that
  // is not a pointing record, unless the input delivered a pointing record
  // since the previous such frame, the pointing record "Time: YYYY-MM-DD
  // HH:MM:SS.mmm UTC" of `receptionTime()` is interpreted as if received.
  using ReceptionClock = std::function<std::chrono::system_clock::time_point()>;
  void StampReceptionTimes(ReceptionClock receptionTime) { receptionTime_ = std::move(receptionTime); }

  const std::string& LastUtc() const { return lastUtc_; }
  // The address pair of the latest progress step (see ProgressStep).
  std::string_view ProgressAddressPair() const;
  // Records accepted so far by a decoder without a store, over all inputs.
  std::int64_t UnstoredRecords() const { return unstoredRecords_; }
  double LastAzimuth() const { return lastAzimuth_; }
  double LastElevation() const { return lastElevation_; }
  double LastIllumination() const { return lastIllumination_; }

 private:
  // Interprets one unescaped frame (address texts, pointing record, acceptance).
  void InterpretFrame(const Frame& frame);
  void TakePointingRecord(const Frame& frame);
  void TakeTimeRecord(std::int64_t unixMs);
  void SetStation(std::string_view station);
  void StampReception(std::uint8_t command);
  void AcceptRecord(const Frame& frame);
  void Reject(const Frame& frame, RejectReason reason);

  // The record as observers see it: the frame's stored bytes and the run.
  TelemetryRecord ViewOf(FrameBytes frame);
  bool Told(DecodeEvent event) const { return wants_.Has(event); }
  void TellProgress(bool inputEnded);
  mutable std::string progressPair_;  // reused: a progress step's address pair

  Records* records_;  // null: the records are not kept
  DecodeObserver* observer_;
  DecodeEvents wants_;  // of the observer, for the input under way; none without one
  std::int64_t unstoredRecords_ = 0;
  // The run in force, for views of records not kept.
  std::string file_;
  std::string station_;
  RecordOrigin origin_{&file_, &station_};
  RecordRun run_{{}, &origin_, {}};  // its time stamp is lastUtc_, set when a view is made
  FileSummary summary_;
  std::uint64_t bytesRead_ = 0;
  std::uint64_t inputSize_ = 0;
  std::string lastUtc_;
  double lastAzimuth_ = 0;
  double lastElevation_ = 0;
  double lastIllumination_ = 0;
  // Positions 2 to 15: the destination and source addresses.
  static constexpr std::size_t kAddressBytes = 14;
  void TellAddressPair(FrameBytes frame);
  std::string addressPair_;  // reused: one data frame's "destination | source"
  std::array<std::uint8_t, kAddressBytes> toldAddresses_{};  // of the pair told last
  bool pairTold_ = false;  // in this input
  // The input's latest data frame with command byte 0, for the progress
  // steps' address pair, built into text only at a step: the record it
  // became, read back from the store then, or else a copy of its positions 1
  // to 15. Copying them from every frame cost a stall on the reader's
  // stores of the frame just written.
  void NoteLatestAddresses(FrameBytes frame, std::int64_t recordsBefore);
  std::array<std::uint8_t, kAddressBytes + 1> latestAddresses_{};
  std::int64_t latestStoredRecord_ = 0;  // 0: latestAddresses_ holds them
  bool latestAddressesSeen_ = false;  // in this input
  std::uint64_t framesToProgress_ = kFramesPerProgress;
  DuplicateMerger* merger_ = nullptr;
  std::uint64_t entryLine_ = 0;  // 0: the frames come from KISS input
  ReceptionClock receptionTime_;
  bool pointingSinceData_ = false;  // a pointing record came after the latest other frame
  std::string receptionText_;        // reused: an inserted time record's frame
};

}  // namespace corvane
