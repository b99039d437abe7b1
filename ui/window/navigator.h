// The window's bottom band: status line, record counter, the scroll bar that
// picks the shown record, the time stamp and the link summary.
//
// The band spans the client area's width from the status line's top down to
// the bottom; its controls keep their window positions within it.
#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "messages/status_kind.h"

class QAction;
class QLabel;
class QLineEdit;
class QScrollBar;

namespace corvane::ui {

class Navigator : public QWidget {
  Q_OBJECT

 public:
  // How long a warning or error holds the status line when the user does nothing.
  static constexpr int kAlertHoldMs = 10000;

  explicit Navigator(QWidget* parent = nullptr);
  // The band's place in the client area.
  static QRect BandRect();

  // The scroll bar's value: the position of the shown record.
  int Position() const;
  // Moves the scroll bar as the user would: the Change signal follows.
  void SetPosition(int position);
  // Moves by `records` (back when negative), or to the first or last
  // record, staying within the scroll bar's range; nothing while it is off.
  void StepBy(std::int64_t records);
  void GoToFirst();
  void GoToLast();
  int LastPosition() const;
  // Describes record `position` in the tip beside a dragged thumb: its time
  // stamp, or nothing.
  void SetRecordDescriber(std::function<QString(int position)> describe);
  // The tip's text for a thumb dragged to `position`.
  QString DragTipText(int position) const;
  // Sets the scroll bar's maximum to `recordCount` without a Change signal;
  // a position above it moves down to it. With no record the scroll bar is
  // disabled and stands at 0.
  void SetRecordRange(std::int64_t recordCount);

  // "#position / recordCount".
  void WriteCounter(std::int64_t recordCount);
  QString CounterText() const;

  // Shows `text` in the status line and, unless it is progress, tells
  // StatusPosted. A warning or error holds the line, in its colour and with
  // its icon, until the user acts or kAlertHold has passed; routine text
  // meanwhile waits and is shown when the hold ends.
  void SetStatus(const QString& text, StatusKind kind = StatusKind::Note, bool logged = true);
  // Tells StatusPosted without touching the status line.
  void Log(const QString& text, StatusKind kind);
  // Milliseconds since the shown text was put in the status line.
  qint64 StatusAgeMs() const { return statusAge_.isValid() ? statusAge_.elapsed() : INT64_MAX; }
  // The whole text of the status line, however it is elided on the screen.
  QString StatusText() const;
  StatusKind StatusKindShown() const { return shownKind_; }
  // A key or click of the user: a shown warning or error may now give way.
  void NoteUserAction();
  // The status line as drawn: elided in the middle to fit.
  QString StatusDisplayText() const;
  QColor StatusColour() const;
  // The time stamp, and after a line end the stations that heard the record.
  void SetTimeStamp(const QString& text);
  QString TimeStampText() const;
  void SetLinkSummary(const QString& text);
  QString LinkSummaryText() const;

  bool NavigationEnabled() const;

 signals:
  // A note, warning or error was put in the status line.
  void StatusPosted(const QDateTime& when, StatusKind kind, const QString& text);
  // The scroll bar's value changed by the user (released thumb, arrow,
  // click beside the thumb, keyboard) or by SetPosition.
  void PositionChanged(int position);

 private:
  void PlaceCounter();
  void ShowDragTip(int position);
  bool AlertHolds() const;
  void ShowStatus(const QString& text, StatusKind kind);
  void ShowHeldBack();
  void RenderStatus();

  std::function<QString(int)> describe_;
  QLineEdit* status_;      // Text4: the status line
  QLineEdit* counter_;     // Text2: "#n / N", the record counter
  QScrollBar* scrollBar_;  // HScroll1: steps through the records
  QLabel* timeStamp_;      // Label3: the shown record's time stamp
  QLabel* stations_;       // under it: the stations that heard the record
  QString timeStampText_;  // both lines, the stations' not elided
  static constexpr double kStationsPoints = 7;
  QLabel* linkSummary_;    // Label4: the shown record's link summary

  QString statusText_;  // the whole text; the box shows it elided
  StatusKind shownKind_ = StatusKind::Progress;  // nothing said yet
  QElapsedTimer alertAge_;
  QElapsedTimer statusAge_;
  bool userActed_ = false;
  QString heldBack_;  // routine text that came while an alert held the line
  bool hasHeldBack_ = false;
  QTimer holdEnd_;
  QAction* alertIcon_ = nullptr;
};

}  // namespace corvane::ui
