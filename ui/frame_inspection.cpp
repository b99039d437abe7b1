/*
 * Adds two View menu entries and keeps the record position and channel last chosen, so the Frame
 * Bytes tool window can show them whenever it is open. The bytes window is made on first showing
 * and then reused; while it is hidden, ShowRecord and ChooseChannel only remember their values,
 * and ShowFrameBytes applies them. The list of frames not decoded is built anew from the rejected
 * hook at each opening.
 */
#include "frame_inspection.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "frame_bytes_window.h"
#include "rejected_frames_dialog.h"

namespace corvane::ui {

FrameInspection::FrameInspection(QMenu& viewMenu, Hooks hooks, QWidget* window)
    : QObject(window), hooks_(std::move(hooks)), window_(window) {
  viewMenu.addSeparator();
  QAction* bytes = viewMenu.addAction("Frame &Bytes");
  bytes->setObjectName("MenuFrameBytes");
  connect(bytes, &QAction::triggered, this, [this] { ShowFrameBytes(); });
  QAction* rejected = viewMenu.addAction("Frames &Not Decoded…");
  rejected->setObjectName("MenuFramesNotDecoded");
  connect(rejected, &QAction::triggered, this, [this] { ShowRejectedFrames(); });
}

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
    frameBytes_ = new FrameBytesWindow(window_);
    // Beside the main window, whose client area has a fixed size.
    frameBytes_->move(window_->frameGeometry().topRight() + QPoint(8, 0));
  }
  frameBytes_->show();
  frameBytes_->raise();
  Refresh();
  frameBytes_->ChooseChannel(channel_);
  return *frameBytes_;
}

RejectedFramesDialog* FrameInspection::ShowRejectedFrames() {
  if (rejected_) rejected_->close();  // a fresh list: the decode may have reported more
  rejected_ = new RejectedFramesDialog(hooks_.rejected(), window_);
  rejected_->setAttribute(Qt::WA_DeleteOnClose);
  rejected_->show();
  return rejected_;
}

void FrameInspection::Refresh() {
  const std::shared_ptr<const Records> store = hooks_.store();
  // Positions count from 1; a missing store or a position beyond its records leaves the last shown
  // record in place.
  if (!store || position_ < 1 || position_ > store->RecordCount()) return;
  frameBytes_->ShowRecord(store->At(position_), position_);
}

}  // namespace corvane::ui
