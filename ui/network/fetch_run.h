// One fetch from SatNOGS DB's telemetry API on a thread of its own
// (FetchTelemetry): the window hears the pages and frames so far through the
// job's mailbox, the fetch's notices (waits, retries) and its end by signals.
#pragma once

#include <QObject>
#include <QString>

#include "common/background_job.h"
#include "satnogs/telemetry_fetch.h"

namespace corvane::ui {

class FetchRun : public QObject {
  Q_OBJECT

 public:
  explicit FetchRun(FetchRequest request, QObject* parent = nullptr);
  ~FetchRun() override;  // stops the fetch and waits for its thread

  void Start();
  // Asks the fetch to stop after what it has written; Finished follows.
  void Cancel() { job_.StopRequest().store(true); }
  bool Cancelled() const { return job_.StopRequested(); }
  // Window thread: the pages and frames so far.
  FetchProgress TakeProgress();

 signals:
  void ProgressAvailable();
  void Notice(const QString& text);
  // `error` is empty on success and after a cancel.
  void Finished(quint64 pages, quint64 frames, quint64 skipped, const QString& error);

 private:
  void Run();

  FetchRequest request_;
  FetchProgress mailbox_;  // guarded by the job
  BackgroundJob job_;
};

}  // namespace corvane::ui
