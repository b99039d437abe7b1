/*
 * Turns a live session's state and counters into a lamp colour and a line of text, and shows them
 * in a widget made of two labels. LookOf does not touch the widget and takes the current time as
 * an argument, so for a given report and time it always gives the same look. The indicator
 * repaints the lamp picture only when the colour changes, while the text is set on every Show.
 */
#include "live/connection_indicator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace corvane::ui {

namespace {

const QColor kConnectedGreen(0x1E, 0x8C, 0x2E);
const QColor kWaitingAmber(0xE0, 0x9A, 0x00);
const QColor kEndedRed(0xC0, 0x20, 0x20);
const QColor kFollowingBlue(0x2A, 0x6C, 0xC8);

// Draws a filled circle one pixel inside a transparent square, outlined in a darker shade of the
// same colour.
QPixmap LampPicture(const QColor& colour, int size) {
  QPixmap picture(size, size);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(colour.darker(140));
  painter.setBrush(colour);
  painter.drawEllipse(QRectF(1, 1, size - 2, size - 2));
  return picture;
}

// Example: 12 records, 30 frames and a last frame 4.7 s before now give "12 records, 30 frames,
// last frame 4 s ago", because duration_cast truncates.
QString Received(const LiveReport& progress, std::int64_t records, std::chrono::steady_clock::time_point now) {
  QString text = QStringLiteral("%1 records, %2 frames").arg(records).arg(progress.frames);
  if (progress.lastFrame)
    text += QStringLiteral(", last frame %1 s ago")
                .arg(std::chrono::duration_cast<std::chrono::seconds>(now - *progress.lastFrame).count());
  else
    text += QStringLiteral(", no frame yet");
  return text;
}

}  // namespace

ConnectionLook LookOf(const LiveTarget& target, const LiveReport& progress, std::int64_t records,
                      std::chrono::steady_clock::time_point now) {
  const QString peer = target.Name();
  const QString received = Received(progress, records, now);
  switch (progress.state) {
    case LiveState::Connecting:
      return {kWaitingAmber, QStringLiteral("connecting - %1 - %2").arg(peer, received)};
    case LiveState::Connected: {
      // A connection with no frame yet measures its quiet time from when it connected, so it
      // starts green and turns amber after kQuietConnection without a frame.
      const auto since = progress.lastFrame.value_or(progress.connectedAt);
      const bool quiet = now - since >= kQuietConnection;
      return {quiet ? kWaitingAmber : kConnectedGreen, QStringLiteral("connected - %1 - %2").arg(peer, received)};
    }
    case LiveState::Retrying: {
      // now - now is a zero duration of the clock's own type, so a passed retryAt shows 0 rather
      // than a negative count; ceil turns 2.1 s left into 3 s.
      const auto left = std::chrono::ceil<std::chrono::seconds>(std::max(progress.retryAt - now, now - now));
      return {kWaitingAmber, QStringLiteral("reconnecting in %1 s - %2 - %3").arg(left.count()).arg(peer, received)};
    }
    case LiveState::Following:
      return {kFollowingBlue, QStringLiteral("following - %1 - %2").arg(peer, received)};
    case LiveState::Ended:
      // Ended leaves the switch for the red look below, which also serves any state value the
      // switch does not name.
      break;
  }
  return {kEndedRed, QStringLiteral("disconnected - %1 - %2").arg(peer, received)};
}

ConnectionIndicator::ConnectionIndicator(QWidget* parent) : QWidget(parent) {
  setObjectName("ConnectionIndicator");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 0, 4, 0);
  lampLabel_ = new QLabel(this);
  textLabel_ = new QLabel(this);
  layout->addWidget(lampLabel_);
  layout->addWidget(textLabel_);
}

void ConnectionIndicator::Show(const ConnectionLook& look) {
  if (look.lamp != lamp_) {
    lamp_ = look.lamp;
    // The lamp is two pixels shorter than the font's line height. lamp_ starts as an invalid
    // colour, so the first Show with a valid colour always draws it.
    lampLabel_->setPixmap(LampPicture(lamp_, fontMetrics().height() - 2));
  }
  textLabel_->setText(look.text);
}

QString ConnectionIndicator::Text() const { return textLabel_->text(); }

}  // namespace corvane::ui
