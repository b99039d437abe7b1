// The "TLM File" menu: "Write CSV File" (every record, written on a thread of
// its own) and "Write TLM File" (what the grid shows) beside the log decoded
// last; "Write CSV As…" and "Write TLM As…" wherever the user says, offered
// at once when the log's folder refuses the file; "Export Table…", every
// record with its time, file, stations and full-precision values for
// analysis tools. Nothing is written while no record is shown.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

#include "exports/csv_export_run.h"
#include "exports/output_writing.h"

namespace corvane::ui {

class ChannelGrid;
class LogFileDialog;
class OpenSession;
class WindowActivity;

class ExportsFeature : public QObject {
  Q_OBJECT

 public:
  struct Needs {
    WriteReports reports;
    LogFileDialog& dialog;  // where the "…As" commands ask for a file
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
  void WriteCsvAs();
  void WriteTlmAs();
  void ExportTable();
  // Abandons a running export without leaving a file.
  void Abandon();

 signals:
  // An export of every record has ended and the window has said how.
  void CsvExportEnded();

 private:
  // Whether an export may start now; tells why not.
  bool CanExport();
  QString BesideLog(const char* extension) const;
  // Where the user saves the log's name with `ending` ("_table.csv"),
  // starting beside the log when its folder takes files, else in the home
  // folder. Empty when cancelled.
  QString AskForPath(const QString& caption, const QString& ending, const QString& filter);
  void StartExport(const QString& path, CsvExportRun::Writer write, bool besideLog);
  void WriteTlm(const QString& path, bool besideLog);
  // After a refused write beside the log: whether the user wants it elsewhere.
  bool OfferElsewhere(const QString& path, const QString& reason, const QString& command);
  void OnCsvExportProgress();
  void OnCsvExportFinished(bool written, const QString& reason);
  void SetRun(std::unique_ptr<CsvExportRun> run);

  Needs needs_;
  std::unique_ptr<CsvExportRun> exportRun_;
  bool runBesideLog_ = false;  // the running export is a "Write CSV File"
};

}  // namespace corvane::ui
