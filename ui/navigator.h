// The window's bottom band: status line, record counter, the scroll bar that
// picks the shown record, the time stamp and the link summary.
//
// The band spans the client area's width from the status line's top down to
// the bottom; its controls keep their window positions within it.
#pragma once

#include <QWidget>
#include <cstdint>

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

  QLineEdit* status_;
  QLineEdit* counter_;
  QScrollBar* scrollBar_;
  QLabel* timeStamp_;
  QLabel* linkSummary_;
};

}  // namespace corvane::ui
