// The window's bottom band: status line, record counter, the scroll bar that
// picks the shown record, the time stamp and the link summary.
//
// The band spans the client area's width from the status line's top down to
// the bottom; its controls keep their window positions within it.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

class QLabel;
class QLineEdit;
class QScrollBar;

namespace corvane::ui {

class Navigator : public QWidget {
  Q_OBJECT

 public:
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

  void SetStatus(const QString& text);
  QString StatusText() const;
  void SetTimeStamp(const QString& text);
  QString TimeStampText() const;
  void SetLinkSummary(const QString& text);
  QString LinkSummaryText() const;

  bool NavigationEnabled() const;

 signals:
  // The scroll bar's value changed by the user (released thumb, arrow,
  // click beside the thumb, keyboard) or by SetPosition.
  void PositionChanged(int position);

 private:
  void PlaceCounter();
  void ShowDragTip(int position);

  std::function<QString(int)> describe_;
  QLineEdit* status_;      // Text4: the status line
  QLineEdit* counter_;     // Text2: "#n / N", the record counter
  QScrollBar* scrollBar_;  // HScroll1: steps through the records
  QLabel* timeStamp_;      // Label3: the shown record's time stamp
  QLabel* linkSummary_;    // Label4: the shown record's link summary
};

}  // namespace corvane::ui
