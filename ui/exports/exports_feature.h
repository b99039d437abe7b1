// The "TLM File" menu: "Write CSV File" (every record, written on a thread of
// its own) and "Write TLM File" (what the grid shows), beside the log decoded
// last.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

#include "exports/output_writing.h"

namespace corvane::ui {

class ChannelGrid;
class CsvExportRun;
class OpenSession;
class WindowActivity;

class ExportsFeature : public QObject {
  Q_OBJECT

 public:
  struct Needs {
    WriteReports reports;
    const OpenSession& session;
    const ChannelGrid& grid;
    WindowActivity& activity;
    QString decimalPoint;  // the user's, for the CSV's values
    // Called on the export's thread at every progress step with the flag
    // that asks it to stop: a test holds an export there.
    std::function<void(const std::atomic<bool>& stopping)> csvExportStep;
  };

  ExportsFeature(Needs needs, QObject* parent);
  ~ExportsFeature() override;

  void WriteCsvFile();
  void WriteTlmFile();
  // Abandons a running CSV export without leaving a file.
  void Abandon();

 signals:
  // A "Write CSV File" has ended and the window has said how.
  void CsvExportEnded();

 private:
  void OnCsvExportProgress();
  void OnCsvExportFinished(bool written, const QString& reason);
  void SetRun(std::unique_ptr<CsvExportRun> run);

  Needs needs_;
  std::unique_ptr<CsvExportRun> exportRun_;
};

}  // namespace corvane::ui
