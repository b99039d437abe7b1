// What the latest Open has chosen and left behind: the logs in decode order,
// the log being or last decoded (`CurrentFile`), the record store the Open
// fills, the logs that could not be read, and the two hidden places the
// decode writes to: the hex log (a dump line of every accepted frame and
// every shown record) and the latest address pair "destination | source".
// The window shows none of it directly; the exports and the snapshot are
// named after `CurrentFile`.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "open/decode_tally.h"
#include "open/hex_log.h"
#include "records.h"
#include "rejected_frames.h"

namespace corvane::ui {

class OpenSession {
 public:
  OpenSession() : records_(std::make_shared<Records>()) { hexLog_.SetStore(records_); }

  // A fresh record store for a new Open. The selection stays: a cancelled
  // dialog decodes it again.
  void Begin();
  // The chosen logs, kept in decode order.
  void Choose(const QStringList& paths);
  const QStringList& Selection() const { return selection_; }
  const std::shared_ptr<Records>& Store() const { return records_; }

  // A decode of the selection starts: its failures and time stamps are counted afresh.
  void StartDecode();
  void SetCurrentFile(const QString& path) { currentFile_ = path; }
  const QString& CurrentFile() const { return currentFile_; }
  void AddFailure(const QString& failure) { failures_ << failure; }
  const QStringList& Failures() const { return failures_; }
  // The frames of this decode that became no record, and why.
  const std::shared_ptr<RejectedFrameList>& Rejected() const { return rejected_; }
  // The records and rejected frames of this decode's logs.
  DecodeTally& Tally() { return tally_; }

  void SetAddressPair(const QString& pair) { addressPair_ = pair; }
  const QString& AddressPair() const { return addressPair_; }
  // Whether the decode's time stamp counter has moved since the last call.
  bool TimeStampChanged(std::uint64_t serial);

  // The dump lines of the records decoded up to `upTo` that the hex log has
  // not had yet, as far as it keeps them.
  void LogDecodedFrames(std::int64_t upTo);
  void LogShownRecord(const TelemetryRecord& record) { hexLog_.Append(record.HexDump()); }
  const HexLog& HexLogLines() const { return hexLog_; }

 private:
  std::shared_ptr<Records> records_;
  std::shared_ptr<RejectedFrameList> rejected_ = std::make_shared<RejectedFrameList>();
  QStringList selection_;  // List3, the hidden sorted list
  QString currentFile_;
  QStringList failures_;  // logs of this decode that could not be read
  DecodeTally tally_;
  HexLog hexLog_;         // Text7, the hidden hex log
  std::int64_t loggedRecords_ = 0;  // records whose dump line the hex log has
  QString addressPair_;             // Label5, the hidden address pair
  std::uint64_t timeStampSerial_ = 0;
};

}  // namespace corvane::ui
