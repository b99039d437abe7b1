// The snapshot button "S": the client area without "B" and "S" as a BMP,
// turned into a PNG of at most 256 colours whose window grey is transparent,
// named after the log decoded last in the snapshot folder.
#pragma once

#include <QObject>
#include <QString>

#include "exports/output_writing.h"

class QPushButton;

namespace corvane::ui {

class ChannelGrid;
class ChartPanel;
class OpenSession;
class WindowActivity;

class SnapshotFeature : public QObject {
  Q_OBJECT

 public:
  struct Needs {
    WriteReports reports;
    QWidget& client;  // the area pictured
    ChannelGrid& grid;
    ChartPanel& chart;
    QPushButton& button;
    const OpenSession& session;
    const WindowActivity& activity;
    // Where snapshots go: a folder ending in "/", or empty for the working folder.
    QString imagePath;
  };

  SnapshotFeature(Needs needs, QObject* parent);

  const QString& ImagePath() const { return needs_.imagePath; }
  void TakeSnapshot();

 private:
  QString SnapshotPath(const char* extension) const;
  // Reports a failure of the snapshot's own: in the status line and a message box.
  void ReportFailure(const QString& failure);

  Needs needs_;
};

}  // namespace corvane::ui
