// The window's limits: limits.ini beside the program and the user's, read
// at start-up and again whenever one of them is written, created, replaced
// or removed. Editors that save by writing a new file and renaming it over
// the old one are noticed through the folders.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "channel_limits.h"

namespace corvane::ui {

class LimitsFiles : public QObject {
  Q_OBJECT

 public:
  LimitsFiles(const QString& programFolder, QObject* parent = nullptr);

  std::shared_ptr<const LimitSet> Limits() const { return limits_; }
  // The bad lines of the files read last, as "FILE:LINE: reason".
  const QStringList& Problems() const { return problems_; }

  // The file "Edit Limits…" opens: the user's when it exists; else the one
  // beside the program when it exists or can be made there and can be
  // written; else the user's.
  QString EditPath() const;
  // Makes EditPath() with the default limits when it does not exist. Gives
  // the path, or empty with `error` set to the system's reason.
  QString MakeEditFile(QString& error);

  // Reads the files again now.
  void Reload();

 signals:
  // The files were read again: the limits or the problems may differ.
  void Reloaded();

 private:
  void Watch();
  void OnSomethingChanged();
  QStringList Stamps() const;

  QString programFolder_;
  std::vector<std::string> paths_;
  std::shared_ptr<const LimitSet> limits_;
  QStringList problems_;
  QStringList stamps_;  // size and time of each file, to tell a change of them from one of their folder
  QFileSystemWatcher watcher_;
  QTimer settle_;  // an editor writes in steps; read once it is done
};

}  // namespace corvane::ui
