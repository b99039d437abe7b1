// Showing one record of the Open in the grid and the bottom band, and
// charting the selected channel: what the Open, the live session and the
// navigator share. The frame pane and the limits colours follow through its
// signals.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

#include "records.h"

namespace corvane::ui {

// The time-stamp line of record `position`: its time stamp and, when known,
// "heard by" the stations that received it, on a line of their own.
QString TimeStampLine(const Records& records, std::int64_t position);

class ChannelGrid;
class ChartPanel;
class Navigator;
class OpenSession;
struct ChartSeries;

class RecordDisplay : public QObject {
  Q_OBJECT

 public:
  struct Needs {
    ChannelGrid& grid;
    ChartPanel& chart;
    Navigator& navigator;
    OpenSession& session;
    QString decimalPoint;  // the user's, for the value texts
  };

  RecordDisplay(Needs needs, QObject* parent);

  int SelectedChannel() const { return selectedChannel_; }
  // Records of the Open, as far as they are decoded.
  std::int64_t RecordCount() const;

  // Fresh captions, empty value boxes and an empty record store.
  void StartAfresh();
  // A position that names no record of this Open changes nothing.
  void ShowRecord(std::int64_t position);
  // The selection handler of a channel's selector.
  void SelectChannel(int index);
  // Charts the selected channel again, as it is now set.
  void RedrawChart();
  // The scroll bar's Change handler.
  void OnScrollChange(std::int64_t recordCount);
  // Tells those that follow the store that it may hold more records.
  void NoteRecordsArrived() { emit RecordsArrived(); }
  // The store holds `recordCount` records now: navigation up to them, the
  // default chart channel selected and charted (`prepared` drawn when it is
  // that chart) and the record at the scroll bar shown.
  void ShowRecordsUpTo(std::int64_t recordCount, const ChartSeries* prepared);
  // Charts `channel` over `recordCount` records; `prepared` is drawn instead
  // when it is the chart asked for.
  void DrawChannelChart(int channel, std::int64_t recordCount, const ChartSeries* prepared = nullptr);

 signals:
  // An Open or a live session is about to refill the store.
  void StartingAfresh();
  // The store may hold more records, or be another store.
  void RecordsArrived();
  void RecordShown(std::int64_t position);
  void ChannelSelected(int channel);

 private:
  void RunSelectionHandler(int index, std::int64_t recordCount, const ChartSeries* prepared);

  Needs needs_;
  int selectedChannel_ = 0;
};

}  // namespace corvane::ui
