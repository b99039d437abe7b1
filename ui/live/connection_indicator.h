// The live session's place in the window's status bar: a coloured lamp and
// what it means ("connected", "reconnecting in 4 s", "disconnected",
// "following"), the peer, the records and frames received and the seconds
// since the last frame. A connection without a frame for two minutes turns
// the lamp amber: the TNC may hear nothing, or be gone without a word.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <chrono>
#include <cstdint>

#include "live/live_session.h"

class QLabel;

namespace corvane::ui {

struct ConnectionLook {
  QColor lamp;
  QString text;
};

inline constexpr auto kQuietConnection = std::chrono::minutes(2);

ConnectionLook LookOf(const LiveTarget& target, const LiveReport& progress, std::int64_t records,
                      std::chrono::steady_clock::time_point now);

class ConnectionIndicator : public QWidget {
  Q_OBJECT

 public:
  explicit ConnectionIndicator(QWidget* parent = nullptr);

  void Show(const ConnectionLook& look);
  QString Text() const;
  QColor Lamp() const { return lamp_; }

 private:
  QLabel* lampLabel_;
  QLabel* textLabel_;
  QColor lamp_;
};

}  // namespace corvane::ui
