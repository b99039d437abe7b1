/*
 * Lays out one row per visible channel, each with a radio selector, a name label, a read-only
 * value box and a unit label, placed at fixed rectangles taken from RowGeometry. The name, unit,
 * value text, background colour and checked state of every channel slot are kept in arrays indexed
 * by channel number, apart from the widgets. Each setter stores its state first and then mirrors
 * it into the widget when that exists; each getter reads the stored state for channels that HasRow
 * accepts. ShowSelection colours and checks the chosen row and clears all the others, while a
 * user's click on a selector stores the check and emits ChannelClicked.
 */
#include "channel_grid.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

#include "channel_table.h"

namespace corvane::ui {

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

ChannelGrid::ChannelGrid(QWidget* parent) : QWidget(parent) {
  // Every slot starts grey, including slots that never get a row; BuildRow sets the built ones
  // again.
  backgrounds_.fill(kWindowGrey);
  // Captions are written after every row is built, because SetName and SetUnit update only labels
  // that already exist.
  for (const GridRow& row : GridRows()) BuildRow(row);
  InitChannelCaptions();
}

void ChannelGrid::BuildRow(const GridRow& row) {
  // An invisible row gets no widgets: its pointers stay null, and the setters still store its
  // state but skip the widget.
  if (!row.visible) return;
  const RowRects rects = RowGeometry(row);
  RowWidgets& w = widgets_[static_cast<std::size_t>(row.channel)];
  w.selector = new QRadioButton(this);
  w.selector->setGeometry(rects.selector);
  // The object names carry the channel number; for channel 7 they are "Option1_7" and "Text1_7".
  w.selector->setObjectName(QStringLiteral("Option1_%1").arg(row.channel));
  w.name = new QLabel(this);
  w.name->setGeometry(rects.name);
  w.value = new QLineEdit(this);
  w.value->setGeometry(rects.value);
  w.value->setReadOnly(true);
  w.value->setTextMargins(0, 0, 0, 0);
  w.value->setObjectName(QStringLiteral("Text1_%1").arg(row.channel));
  w.unit = new QLabel(this);
  w.unit->setGeometry(rects.unit);
  SetValueBackground(row.channel, kWindowGrey);
  const int channel = row.channel;
  // toggled fires both for the button being checked and for the one an exclusive group unchecks,
  // so checked_ follows both; only the checked one emits.
  connect(w.selector, &QRadioButton::toggled, this, [this, channel](bool checked) {
    checked_[static_cast<std::size_t>(channel)] = checked;
    if (checked) emit ChannelClicked(channel);
  });
}

// HasRow asks the channel table, not the widgets, so a listed channel whose row is invisible still
// counts.
bool ChannelGrid::HasRow(int index) { return FindChannel(index) != nullptr; }

void ChannelGrid::InitChannelCaptions() {
  for (const Channel& channel : ChannelTable) {
    if (!channel.HasGridRow()) continue;
    SetName(channel.index, std::string(channel.name));
    SetUnit(channel.index, std::string(channel.unit));
  }
}

void ChannelGrid::SetName(int index, const std::string& name) {
  texts_[static_cast<std::size_t>(index)].name = name;
  if (QLabel* label = widgets_[static_cast<std::size_t>(index)].name) label->setText(Text(name));
}

void ChannelGrid::SetUnit(int index, const std::string& unit) {
  texts_[static_cast<std::size_t>(index)].unit = unit;
  if (QLabel* label = widgets_[static_cast<std::size_t>(index)].unit) label->setText(Text(unit));
}

void ChannelGrid::ClearValues() {
  // Slots not in the channel table are skipped inside SetValueText.
  for (int index = 0; index < kChannelSlots; ++index) SetValueText(index, {});
}

void ChannelGrid::SetValueText(int index, const QString& text) {
  if (!HasRow(index)) return;
  // The text is stored as UTF-8, and ValueText converts it back with fromStdString.
  texts_[static_cast<std::size_t>(index)].value = text.toStdString();
  if (QLineEdit* box = widgets_[static_cast<std::size_t>(index)].value) box->setText(text);
}

QString ChannelGrid::ValueText(int index) const {
  if (!HasRow(index)) return {};
  return Text(texts_[static_cast<std::size_t>(index)].value);
}

void ChannelGrid::ShowSelection(int channel) {
  for (int index = 0; index < kChannelSlots; ++index) {
    if (!HasRow(index)) continue;
    // ShowSelection(4) gives row 4 the selected colour and the check, and gives every other row
    // the plain value colour and no check; a channel with no row clears every row.
    SetValueBackground(index, index == channel ? kSelectedValueColour : kValueColour);
    SetSelectorChecked(index, index == channel);
  }
}

void ChannelGrid::SetValueBackground(int index, const QColor& colour) {
  backgrounds_[static_cast<std::size_t>(index)] = colour;
  if (QLineEdit* box = widgets_[static_cast<std::size_t>(index)].value) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, colour);
    box->setPalette(palette);
  }
}

void ChannelGrid::SetSelectorChecked(int index, bool checked) {
  checked_[static_cast<std::size_t>(index)] = checked;
  QRadioButton* selector = widgets_[static_cast<std::size_t>(index)].selector;
  // With no change to make, the widget is left alone. The blocker keeps the toggled handler from
  // emitting ChannelClicked for a change made in code; checked_ is already written above.
  if (!selector || selector->isChecked() == checked) return;
  const QSignalBlocker blocker(selector);
  // Auto-exclusive buttons refuse to clear the checked one; a selection of
  // a row outside the client area leaves no visible selector selected.
  selector->setAutoExclusive(false);
  selector->setChecked(checked);
  selector->setAutoExclusive(true);
}

QColor ChannelGrid::ValueBackground(int index) const {
  if (!HasRow(index)) return {};
  return backgrounds_[static_cast<std::size_t>(index)];
}

bool ChannelGrid::SelectorChecked(int index) const {
  return HasRow(index) && checked_[static_cast<std::size_t>(index)];
}

QString ChannelGrid::Caption(int index) const {
  if (!HasRow(index)) return {};
  const ChannelTexts& texts = texts_[static_cast<std::size_t>(index)];
  QString caption = Text(texts.name);
  // A name "Temp" with unit "C" gives "Temp (C)"; with no unit, the name alone.
  if (!texts.unit.empty()) caption += QStringLiteral(" (") + Text(texts.unit) + QLatin1Char(')');
  return caption;
}

}  // namespace corvane::ui
