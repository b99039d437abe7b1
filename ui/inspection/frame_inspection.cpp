#include "inspection/frame_inspection.h"

#include <QScreen>
#include <QWidget>

#include "common/screen_placement.h"
#include "inspection/frame_bytes_window.h"
#include "inspection/rejected_frames_dialog.h"
#include "open/open_session.h"
#include "record_stations.h"

namespace corvane::ui {

namespace {

// Beside the main window where the screen has room: to its right, else to
// its left; on a screen too narrow for either, over the window's edge on the
// side with more room, always fully on the screen.
void PlaceBeside(QWidget& pane, const QWidget& window) {
  const QRect main = window.frameGeometry();
  const QScreen* screen = window.screen();
  const QRect room = screen ? screen->availableGeometry() : main;
  const int width = pane.frameGeometry().width();
  const int right = main.right() + 8, left = main.left() - 8 - width;
  const bool rightFits = right + width <= room.right() + 1;
  const bool leftFits = left >= room.left();
  const bool moreRoomRight = room.right() - main.right() >= main.left() - room.left();
  pane.move(rightFits || (!leftFits && moreRoomRight) ? right : left, main.top());
  PlaceOnScreenOf(pane, window);
}

}  // namespace

FrameInspection::FrameInspection(Needs needs, QObject* parent) : QObject(parent), needs_(std::move(needs)) {}

void FrameInspection::ShowRecord(std::int64_t position) {
  position_ = position;
  if (frameBytes_ && frameBytes_->isVisible()) Refresh();
}

void FrameInspection::ChooseChannel(int channel) {
  channel_ = channel;
  if (frameBytes_ && frameBytes_->isVisible()) frameBytes_->ChooseChannel(channel);
}

FrameBytesWindow& FrameInspection::ShowFrameBytes() {
  if (!frameBytes_) {
    frameBytes_ = new FrameBytesWindow(&needs_.window);
    PlaceBeside(*frameBytes_, needs_.window);
  }
  frameBytes_->show();
  frameBytes_->raise();
  Refresh();
  frameBytes_->ChooseChannel(channel_);
  return *frameBytes_;
}

RejectedFramesDialog* FrameInspection::ShowRejectedFrames() {
  if (rejected_) rejected_->close();  // a fresh list: the decode may have reported more
  rejected_ = new RejectedFramesDialog(needs_.session.Rejected(), &needs_.window);
  rejected_->setAttribute(Qt::WA_DeleteOnClose);
  PlaceOnScreenOf(*rejected_, needs_.window);
  rejected_->show();
  return rejected_;
}

void FrameInspection::Refresh() {
  const std::shared_ptr<const Records> store = needs_.session.Store();
  if (!store || position_ < 1 || position_ > store->RecordCount()) return;
  frameBytes_->ShowRecord(store->At(position_), position_, QString::fromStdString(HeardByText(*store, position_)));
}

}  // namespace corvane::ui
