// The channel grid: one row of selector, name, value box and unit per channel
// index 0 to 87 and 100 to 102, built from the window's layout table.
//
// Rows that lie outside the client area have no widgets; their texts and
// colours live here all the same, since the record display writes them and
// the TLM report reads them back.
#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>
#include <array>

#include "channel_limits.h"
#include "tlm_report.h"
#include "window/window_layout.h"

class QFrame;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace corvane::ui {

inline const QColor kWindowGrey{240, 240, 240};
inline const QColor kSelectedValueColour{255, 255, 192};
inline const QColor kValueColour{255, 255, 255};
inline const QColor kLimitRedColour{255, 120, 120};
inline const QColor kLimitYellowColour{255, 210, 60};

class ChannelGrid : public QWidget {
  Q_OBJECT

 public:
  explicit ChannelGrid(QWidget* parent = nullptr);

  // The channel table's names and units into every row's labels.
  void InitChannelCaptions();
  void ClearValues();
  // Indices without a row are passed over.
  void SetValueText(int index, const QString& text);

  // The selection's look: the value box of `channel` light yellow, every
  // other one white, and only its selector selected.
  void ShowSelection(int channel);

  // Value boxes of values out of limits red or yellow, over the selection's
  // colour; a selected box so coloured is framed instead.
  void ShowLimitLevels(const std::array<LimitLevel, kChannelSlots>& levels);
  // The selected value box is framed, as its colour tells a limit.
  bool SelectionFramed() const;
  // While limits are set the selected value box is also drawn in bold, so
  // that its light yellow is not taken for a yellow limit.
  void SetSelectionMarked(bool marked);
  bool SelectionBold() const;
  QString ValueToolTip(int index) const;
  // What each value box's tooltip adds: the exact value and the limit it
  // crosses; empty for a value within limits.
  void SetLimitTips(const std::array<QString, kChannelSlots>& tips);

  // "name (unit)", or the name alone when the unit is empty.
  QString Caption(int index) const;

  // Gives the keyboard focus to the selector of `channel`, where Up and Down
  // move to the next channel; nothing for a channel without a row.
  void FocusSelector(int channel);

  // Leaves no text of a value box selected, so that a snapshot shows none.
  void ClearTextSelections();

  const GridTexts& Texts() const { return texts_; }
  QString ValueText(int index) const;
  QColor ValueBackground(int index) const;
  bool SelectorChecked(int index) const;
  static bool HasRow(int index);

 signals:
  // The user selected a channel's selector.
  void ChannelClicked(int index);

 private:
  struct RowWidgets {
    QRadioButton* selector = nullptr;  // Option1(i): charts the channel
    QLabel* name = nullptr;            // Label1(i): the channel's name
    QLineEdit* value = nullptr;        // Text1(i): the shown record's value
    QLabel* unit = nullptr;            // Label2(i): the channel's unit
  };

  void BuildRow(const GridRow& row);
  void SetName(int index, const std::string& name);
  void SetUnit(int index, const std::string& unit);
  void SetValueBackground(int index, const QColor& colour);
  QColor BackgroundOf(int index) const;
  void PlaceSelectionFrame();
  void SetSelectorChecked(int index, bool checked);
  void UpdateValueToolTip(int index);
  void ShowValue(int index, QLineEdit& box, const QString& text);

  QFont nameFont_;
  QFont valueFont_;
  int valueRoom_ = 0;       // alike for every value box
  int valueCharWidth_ = 0;  // the widest character of a value text
  std::array<bool, kChannelSlots> drawnSmall_{};
  GridTexts texts_;
  std::array<QColor, kChannelSlots> backgrounds_;
  std::array<bool, kChannelSlots> checked_{};
  std::array<LimitLevel, kChannelSlots> levels_{};
  std::array<QString, kChannelSlots> limitTips_{};
  bool selectionMarked_ = false;
  int selected_ = -1;  // none before the first ShowSelection
  QFrame* selectionFrame_ = nullptr;
  std::array<RowWidgets, kChannelSlots> widgets_{};
};

}  // namespace corvane::ui
