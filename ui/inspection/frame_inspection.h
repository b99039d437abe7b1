// The View menu's look into frames: "Frame Bytes" (the shown record's frame,
// following the shown record and the chosen channel) and "Frames Not
// Decoded" (the Open's rejected frames). The window tells it what it shows;
// it keeps no decoding logic of its own.
#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <memory>

#include "records.h"
#include "rejected_frames.h"

class QWidget;

namespace corvane::ui {

class FrameBytesWindow;
class OpenSession;
class RejectedFramesDialog;

class FrameInspection : public QObject {
  Q_OBJECT

 public:
  struct Needs {
    QWidget& window;  // the panes stand beside it
    const OpenSession& session;
  };

  FrameInspection(Needs needs, QObject* parent);

  void ShowRecord(std::int64_t position);
  void ChooseChannel(int channel);

  // Opens (or raises) the frame pane / a fresh list of the frames not decoded.
  FrameBytesWindow& ShowFrameBytes();
  RejectedFramesDialog* ShowRejectedFrames();

 private:
  void Refresh();

  Needs needs_;
  QPointer<FrameBytesWindow> frameBytes_;
  QPointer<RejectedFramesDialog> rejected_;
  std::int64_t position_ = 0;
  int channel_ = -1;
};

}  // namespace corvane::ui
