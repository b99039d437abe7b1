// Limits in the window: the value boxes of the shown record coloured for
// values out of limits, the charted channel's limits drawn on the chart,
// and the View menu's "Edit Limits…", "Next Anomaly" (F3) and "Previous
// Anomaly" (Shift+F3). Without a limits file nothing changes the window's look.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <memory>

#include "anomaly_index.h"
#include "limits_files.h"
#include "records.h"

class QAction;
class QMenu;
class QWidget;

namespace corvane::ui {

class ChannelGrid;
class ChartPanel;

class LimitsCommands : public QObject {
  Q_OBJECT

 public:
  struct Hooks {
    std::function<std::shared_ptr<const Records>()> store;
    std::function<std::int64_t()> recordCount;
    // The shown record, and going to another one.
    std::function<std::int64_t()> position;
    std::function<void(std::int64_t)> goTo;
    std::function<void(const QString&)> status;
    // Opens a file in the desktop's editor; QDesktopServices when empty.
    std::function<bool(const QUrl&)> openInEditor;
  };

  LimitsCommands(QMenu& menu, ChannelGrid& grid, ChartPanel& chart, const QString& programFolder, Hooks hooks,
                 QObject* parent);

  // The record at `position` is shown: its value boxes take their colours.
  void ColourRecord(std::int64_t position);
  // The store may hold more records, or be another store.
  void RecordsArrived();

  void NextAnomaly();
  void PreviousAnomaly();
  void EditLimits();

  // Opens files in `open` instead of the desktop's editor (tests).
  void SetEditorOpener(std::function<bool(const QUrl&)> open) { hooks_.openInEditor = std::move(open); }

  const LimitSet& Limits() const { return *files_.Limits(); }
  LimitsFiles& Files() { return files_; }
  AnomalyIndex& Index() { return index_; }

 private:
  void OnLimitsReloaded();
  void Jump(bool forward);
  QString HitsText(std::int64_t record) const;

  ChannelGrid& grid_;
  ChartPanel& chart_;
  Hooks hooks_;
  LimitsFiles files_;
  AnomalyIndex index_;
};

}  // namespace corvane::ui
