// One export of every record ("Write CSV File", "Write CSV As…", "Export
// Table…"), formatted and written as a background job: a store of millions
// of records takes seconds, and the window keeps repainting and answering
// meanwhile.
//
// The job reads the store the command saw, kept alive by its shared pointer,
// up to the record count taken at the command. A stopped export gives up at
// its next progress step; the temporary file goes with it and nothing is
// reported.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "common/background_job.h"
#include "csv_export.h"
#include "records.h"

namespace corvane::ui {

class CsvExportRun : public QObject {
  Q_OBJECT

 public:
  // Called on the export's thread at every progress step with the flag that
  // asks the export to stop.
  using Step = std::function<void(const std::atomic<bool>& stopping)>;
  // Writes records 1 to `recordCount` of the store, telling `progress` now
  // and then; false when it asked to stop.
  using Writer =
      std::function<bool(std::ostream& out, const Records& records, std::int64_t recordCount, const CsvProgress& progress)>;

  CsvExportRun(std::shared_ptr<const Records> records, std::int64_t recordCount, QString path, Writer write,
               Step step = {}, QObject* parent = nullptr);
  ~CsvExportRun() override;  // stops the export and waits for its thread

  void Start();
  // Asks the export to stop and waits until its thread has ended.
  void Stop();

  const QString& Path() const { return path_; }
  // Window thread: the latest percentage; re-arms the notification.
  int TakePercent();

 signals:
  void ProgressAvailable();
  // The file is in place, or `reason` says why it is not.
  void Finished(bool written, const QString& reason);

 private:
  void Run();
  bool OnStep(std::int64_t done, std::int64_t total);

  std::shared_ptr<const Records> records_;
  std::int64_t recordCount_;
  QString path_;
  std::string localPath_;
  Writer write_;
  Step step_;
  int percent_ = 0;  // guarded by the job
  BackgroundJob job_;
};

}  // namespace corvane::ui
