// A frame's bytes as a hex dump, 16 to a row, each row led by the frame
// position of its first byte. Two ranges can be marked: the chosen one and
// the one under the pointer; the position under the pointer is reported.
#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

#include "frame_layout.h"

namespace corvane::ui {

class HexView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kBytesPerRow = 16;

  explicit HexView(QWidget* parent = nullptr);

  void SetBytes(std::vector<std::uint8_t> bytes);
  void SetChosen(std::optional<PositionRange> range);
  void SetHovered(std::optional<PositionRange> range);
  // The frame position drawn at `point`, or 0.
  int PositionAt(QPoint point) const;

  QSize sizeHint() const override;

 signals:
  // The pointer moved onto a byte's position, or off the bytes (0).
  void PositionHovered(int position);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QRect ByteRect(int position) const;

  std::vector<std::uint8_t> bytes_;
  std::optional<PositionRange> chosen_;
  std::optional<PositionRange> hovered_;
  int hoveredPosition_ = 0;
};

}  // namespace corvane::ui
