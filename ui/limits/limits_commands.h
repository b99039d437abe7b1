// Limits in the window: the value boxes of the shown record coloured for
// values out of limits, the charted channel's limits drawn on the chart,
// and the commands behind the View menu's "Edit Limits…", "Next Anomaly" (F3)
// and "Previous Anomaly" (Shift+F3). Without a limits file nothing changes
// the window's look.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <memory>

#include "limits/anomaly_index.h"
#include "limits/limits_files.h"
#include "messages/status_kind.h"
#include "records.h"


namespace corvane::ui {

class ChannelGrid;
class ChartPanel;
class Navigator;
class OpenSession;

class LimitsCommands : public QObject {
  Q_OBJECT

 public:
  struct Needs {
    ChannelGrid& grid;
    ChartPanel& chart;
    // The shown record and going to another one; the status line.
    Navigator& navigator;
    const OpenSession& session;
    QString programFolder;  // where the program's limits.ini lies
  };

  LimitsCommands(Needs needs, QObject* parent);

  // The record at `position` is shown: its value boxes take their colours.
  void ColourRecord(std::int64_t position);
  // The store may hold more records, or be another store.
  void RecordsArrived();

  void NextAnomaly();
  void PreviousAnomaly();
  void EditLimits();

  // Opens files in `open` instead of the desktop's editor (tests).
  void SetEditorOpener(std::function<bool(const QUrl&)> open) { openInEditor_ = std::move(open); }

  const LimitSet& Limits() const { return *files_.Limits(); }
  LimitsFiles& Files() { return files_; }
  AnomalyIndex& Index() { return index_; }

 private:
  void OnLimitsReloaded();
  void Jump(bool forward);
  QString HitsText(std::int64_t record) const;
  QString RecordDescription(std::int64_t record) const;

  std::int64_t RecordCount() const;
  void Status(const QString& line, StatusKind kind = StatusKind::Note) const;
  void ShowProblems() const;

  Needs needs_;
  // Opens a file in the desktop's editor; QDesktopServices when empty.
  std::function<bool(const QUrl&)> openInEditor_;
  LimitsFiles files_;
  AnomalyIndex index_;
  // What the status line said of a record after a jump; it is said again of
  // every record shown until something else takes the line.
  QString description_;
};

}  // namespace corvane::ui
