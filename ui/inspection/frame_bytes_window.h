// View > "Frame Bytes": a tool window beside the main window (whose client
// area has a fixed size) that shows the shown record's frame as a hex dump
// with its header fields named. Hovering a byte or a row of the field list,
// or choosing a channel, marks the bytes a value is decoded from and tells
// the field code, the scaling, the raw value and the result.
#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>

#include "records.h"

class QLabel;
class QTableWidget;

namespace corvane::ui {

class HexView;

class FrameBytesWindow : public QWidget {
  Q_OBJECT

 public:
  explicit FrameBytesWindow(QWidget* parent = nullptr);

  // `heardBy`: "heard by" the stations that received it, empty when unknown.
  void ShowRecord(const TelemetryRecord& record, std::int64_t number, const QString& heardBy = {});
  // The channel chosen in the main window; -1 for none.
  void ChooseChannel(int channel);

  HexView& Hex() const { return *hex_; }
  QTableWidget& Fields() const { return *fields_; }
  // What the line above the dump tells: the record, its file and stations.
  QString TitleText() const;
  // What the line under the dump tells.
  QString InfoText() const;

 private:
  void FillFields();
  // Marks the field of table row `row` as hovered (or, with `choose`, as chosen) and describes it.
  void MarkRow(int row, bool choose);
  int RowAtPosition(int position) const;
  int RowOfChannel(int channel) const;
  QString Describe(int row) const;

  HexView* hex_;
  QTableWidget* fields_;
  QLabel* title_;
  QLabel* info_;
  std::vector<std::uint8_t> bytes_;
  std::array<double, kChannelSlots> values_{};
  int chosenRow_ = -1;
};

}  // namespace corvane::ui
