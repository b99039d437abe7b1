// One Open's decode, run as a background job so the window keeps repainting
// and answering.
//
// The decoder's callbacks run on the job's thread. What the window shows
// while it runs (progress, the latest time stamp and address pair) is
// collected there and handed over through the job's mailbox. Files' ends are
// posted one each, in order, with the record count they ended at and the
// chart the window draws then (the charted channel over all records),
// collected here as the records are stored, since reading one channel out of
// millions of records afterwards would cost as much again and hold the
// window up.
#pragma once

#include <QObject>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>

#include "common/background_job.h"
#include "common/run_outputs.h"
#include "chart/chart_series.h"
#include "log_decoder.h"
#include "rejected_frames.h"

namespace corvane::ui {

struct DecodeProgress {
  QString file;
  int percent = -1;  // -1 when the file's size is unknown
  std::int64_t recordCount = 0;
  QString timeStamp;  // the latest pointing record's
  std::uint64_t timeStampSerial = 0;  // counts the pointing records' time stamps
  QString addressPair;  // the latest data frame's "destination | source"
};

class DecodeRun : public QObject {
  Q_OBJECT

 public:
  // Decodes `paths` in order into `records`; every file's end comes with
  // `chartChannel` charted as bars or a line as `chartBars` says.
  DecodeRun(std::shared_ptr<Records> records, QStringList paths, int chartChannel, bool chartBars,
            QObject* parent = nullptr);
  ~DecodeRun() override;  // stops the decode and waits for its thread

  // Before Start: frames repeating a record of this Open become no record.
  void SetMergeDuplicates(bool merge) { merge_ = merge; }
  // Before Start: where the frames that become no record are listed.
  void SetRejectedFrames(std::shared_ptr<RejectedFrameList> list) { rejected_ = std::move(list); }
  // Before Start: outputs that hear the records too, finished at the end.
  void SetRecordOutputs(RunOutputs outputs) { outputs_ = std::move(outputs); }
  void Start();
  // Asks the decode to stop and waits until its thread has ended.
  void Stop();

  // Window thread: the latest progress; re-arms the notification.
  DecodeProgress TakeProgress();
  // Window thread: the form of the charts made from now on.
  void SetChartBars(bool bars) { chartBars_.store(bars); }

 signals:
  void FileStarted(const QString& path);
  // What a file gave, just before its FileEnded: its records and the
  // complete data frames that became no record.
  void FileCounted(const QString& path, quint64 records, quint64 rejectedFrames);
  void ProgressAvailable();
  void FileEnded(const QString& path, qint64 recordCount, const QString& error,
                 std::shared_ptr<const corvane::ui::ChartSeries> chart);
  // After FileEnded, when the file has more to tell: rejected entries of a
  // frame export, merged duplicates.
  void FileNoted(const QString& path, const QString& note);
  // After FileEnded, when the file held nothing to decode (`nothingDecodable`:
  // what it seems to be instead) or far more rejected frames than records.
  void FileJudged(const QString& path, const QString& verdict, bool nothingDecodable);
  void Finished();

 private:
  class Observer;
  void Run();
  // After each file: tells the window; false when a stop was asked for.
  bool FileDone(const FileSummary& summary);

  std::shared_ptr<Records> records_;
  QStringList paths_;
  std::atomic<bool> chartBars_;
  DecodeProgress mailbox_;  // guarded by the job
  BackgroundJob job_;
  std::unique_ptr<Observer> observer_;
  bool merge_ = false;
  std::shared_ptr<RejectedFrameList> rejected_;
  RunOutputs outputs_;
};

}  // namespace corvane::ui
