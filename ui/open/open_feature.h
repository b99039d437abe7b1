// "File" / "Open" and logs dropped on the window: choose log files, decode
// them one after the other on the decode's own thread, and bring the window
// up to date after every file. "Merge Duplicate Frames" holds for the next
// Open and is remembered in conf.ini as MERGE_DUPLICATES.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "common/run_outputs.h"

class QMimeData;
class QWidget;

namespace corvane::ui {

class ChartPanel;
class DecodeRun;
class LogFileDialog;
class MessageBoxes;
class Navigator;
class OpenSession;
class RecordDisplay;
class WindowActivity;
struct ChartSeries;

class OpenFeature : public QObject {
  Q_OBJECT

 public:
  struct Needs {
    QWidget& window;
    LogFileDialog& dialog;
    MessageBoxes& messages;
    OpenSession& session;
    RecordDisplay& display;
    const ChartPanel& chart;
    Navigator& navigator;
    WindowActivity& activity;
    QString settingsPath;  // the conf.ini the choice of merging is written to
    bool mergeDuplicates;  // the choice read from it
    RunOutputsFor outputs;  // the network outputs an Open feeds
  };

  OpenFeature(Needs needs, QObject* parent);
  ~OpenFeature() override;

  // Choose log files and decode them; a cancelled dialog decodes the previous selection again.
  void Open();
  // Decodes `paths` as if they had been chosen with Open.
  void OpenFiles(const QStringList& paths);
  // The files of a drag: every local file, whatever its name; the decode
  // tells of one that is no log. Empty when none.
  static QStringList DroppedLogs(const QMimeData* mime);

  bool MergesDuplicates() const { return mergeDuplicates_; }
  // Writes the choice into conf.ini; a failure is told in the status line.
  void SetMergeDuplicates(bool merge);
  // The chart made at a file's end takes this form from now on.
  void SetChartBars(bool bars);
  // Stops a running decode where it is.
  void Stop();

 signals:
  // An Open's decode has ended and the window shows its last file.
  void DecodeFinished();

 private:
  void DecodeSelection();
  void SetRun(std::unique_ptr<DecodeRun> run);
  void OnFileStarted(const QString& path);
  void OnProgress();
  void OnFileEnded(const QString& path, qint64 recordCount, const QString& error,
                   const std::shared_ptr<const ChartSeries>& chart);
  void OnDecodeFinished();
  void OnFileJudged(const QString& path, const QString& verdict, bool nothingDecodable);

  Needs needs_;
  bool mergeDuplicates_;
  std::unique_ptr<DecodeRun> run_;
  QString previousFile_;  // the current file before the one being decoded
};

}  // namespace corvane::ui
