// One "Write CSV File", formatted and written on a thread of its own: a
// store of millions of records takes seconds, and the window keeps
// repainting and answering meanwhile.
//
// The thread reads the store the command saw, kept alive by its shared
// pointer, up to the record count taken at the command. Progress is handed
// over as on a decode: the thread posts a notification only when the window
// has taken the previous one and some time has passed. A stopped export
// gives up at its next progress step; the temporary file goes with it and
// nothing is reported.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "records.h"

namespace corvane::ui {

class CsvExportRun : public QObject {
  Q_OBJECT

 public:
  // Called on the export's thread at every progress step with the flag that
  // asks the export to stop.
  using Step = std::function<void(const std::atomic<bool>& stopping)>;

  CsvExportRun(std::shared_ptr<const Records> records, std::int64_t recordCount, QString path,
               char decimalSeparator, Step step = {}, QObject* parent = nullptr);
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
  void OnStep(std::int64_t done, std::int64_t total);

  std::shared_ptr<const Records> records_;
  std::int64_t recordCount_;
  QString path_;
  std::string localPath_;
  char decimalSeparator_;
  Step step_;
  std::atomic<bool> stop_{false};
  std::thread thread_;

  std::chrono::steady_clock::time_point lastPublished_;  // the export's thread only
  std::atomic<int> percent_{0};
  std::atomic<bool> notificationPending_{false};
};

}  // namespace corvane::ui
