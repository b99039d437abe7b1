/*
 * Builds and drives the channel grid: for each visible table row there is a radio selector, a name
 * label, a read-only value box and a unit label. Texts are kept in texts_ whether or not a row has
 * widgets, and tool tips, captions and fitted fonts are rebuilt from them. Background colours come
 * from limit levels and the selected channel through BackgroundOf, while PlaceSelectionFrame sets
 * bold and the frame over the selected box; ShowSelection, ShowLimitLevels and SetSelectionMarked
 * each end with it. Clicking a selector emits ChannelClicked; selections set from code do not.
 */
#include "window/channel_grid.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <algorithm>

#include "channel_table.h"
#include "common/text_fit.h"
#include "window/window_fonts.h"

namespace corvane::ui {

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The text in the grid's font, or drawn smaller where it would not fit; a
// name that does not fit even then is shortened, its tool tip holds it whole.
void ShowFitted(QLabel& label, const QFont& base, const QString& text) {
  const QFont font = FittedFont(base, text, TextRoom(label));
  label.setFont(font);
  label.setText(QFontMetrics(font).elidedText(text, Qt::ElideRight, TextRoom(label)));
}

}  // namespace

ChannelGrid::ChannelGrid(QWidget* parent)
    : QWidget(parent), nameFont_(GridNameFont()), valueFont_(GridValueFont()) {
  const QFontMetrics metrics(valueFont_);
  // valueCharWidth_ ends as the widest character a value can hold, plus 1, so text length times it
  // bounds a text's width without measuring it.
  for (const QChar c : QStringLiteral("0123456789-+.,NaInf") + QLocale().decimalPoint())
    valueCharWidth_ = std::max(valueCharWidth_, metrics.horizontalAdvance(c) + 1);
  backgrounds_.fill(kWindowGrey);
  for (const GridRow& row : GridRows()) BuildRow(row);
  // The selection's mark while limits colour the boxes: a frame drawn over
  // the box, letting the mouse through.
  selectionFrame_ = new QFrame(this);
  // The frame is made after every row, so it stacks above the value boxes.
  selectionFrame_->setObjectName("SelectionFrame");
  selectionFrame_->setStyleSheet("#SelectionFrame { border: 2px solid rgb(0, 60, 200); background: transparent; }");
  selectionFrame_->setAttribute(Qt::WA_TransparentForMouseEvents);
  selectionFrame_->hide();
  InitChannelCaptions();
}

void ChannelGrid::BuildRow(const GridRow& row) {
  // Hidden rows get no widgets and their widgets_ entries stay null, so code reaching into
  // widgets_ checks for null.
  if (!row.visible) return;
  const RowRects rects = RowGeometry(row);
  RowWidgets& w = widgets_[static_cast<std::size_t>(row.channel)];
  w.selector = new QRadioButton(this);
  w.selector->setGeometry(rects.selector);
  w.selector->setObjectName(QStringLiteral("Option1_%1").arg(row.channel));
  w.name = new QLabel(this);
  w.name->setGeometry(rects.name);
  w.name->setFont(nameFont_);
  w.value = new QLineEdit(this);
  w.value->setGeometry(rects.value);
  w.value->setReadOnly(true);
  w.value->setTextMargins(0, 0, 0, 0);
  w.value->setFont(valueFont_);
  valueRoom_ = TextRoom(*w.value);  // alike for every box
  w.value->setObjectName(QStringLiteral("Text1_%1").arg(row.channel));
  w.unit = new QLabel(this);
  w.unit->setGeometry(rects.unit);
  SetValueBackground(row.channel, kWindowGrey);
  const int channel = row.channel;
  connect(w.selector, &QRadioButton::toggled, this, [this, channel](bool checked) {
    // checked_ follows every toggle, but only a selector becoming checked emits ChannelClicked.
    checked_[static_cast<std::size_t>(channel)] = checked;
    if (checked) emit ChannelClicked(channel);
  });
}

// HasRow is decided by FindChannel, not by widgets_, so the widget pointers are still checked
// after it.
bool ChannelGrid::HasRow(int index) { return FindChannel(index) != nullptr; }

void ChannelGrid::InitChannelCaptions() {
  for (const Channel& channel : ChannelTable) {
    if (!channel.HasGridRow()) continue;
    SetName(channel.index, std::string(channel.name));
    SetUnit(channel.index, std::string(channel.unit));
  }
}

void ChannelGrid::SetName(int index, const std::string& name) {
  // The name is stored even for a row without a label, so tool tips and captions can still use it.
  texts_[static_cast<std::size_t>(index)].name = name;
  if (QLabel* label = widgets_[static_cast<std::size_t>(index)].name) {
    ShowFitted(*label, nameFont_, Text(name));
    // The label may show the name small or elided; its tool tip carries the whole Caption.
    label->setToolTip(Caption(index));
  }
  UpdateValueToolTip(index);
}

void ChannelGrid::SetUnit(int index, const std::string& unit) {
  texts_[static_cast<std::size_t>(index)].unit = unit;
  if (QLabel* label = widgets_[static_cast<std::size_t>(index)].unit) label->setText(Text(unit));
  if (QLabel* label = widgets_[static_cast<std::size_t>(index)].name) label->setToolTip(Caption(index));
  UpdateValueToolTip(index);
}

void ChannelGrid::ClearValues() {
  for (int index = 0; index < kChannelSlots; ++index) SetValueText(index, {});
  ShowLimitLevels({});  // a box without a value is within any limit
}

void ChannelGrid::SetValueText(int index, const QString& text) {
  if (!HasRow(index)) return;
  texts_[static_cast<std::size_t>(index)].value = text.toStdString();
  if (QLineEdit* box = widgets_[static_cast<std::size_t>(index)].value) ShowValue(index, *box, text);
  UpdateValueToolTip(index);
}

// Every record shown sets 91 texts, nearly all short enough to fit in the
// grid's font whatever their characters: those are not measured.
void ChannelGrid::ShowValue(int index, QLineEdit& box, const QString& text) {
  bool& small = drawnSmall_[static_cast<std::size_t>(index)];
  // With valueCharWidth_ 8 and valueRoom_ 60, for example, a text of up to 7 characters is set
  // unmeasured in the box's current font. Once a box has been drawn small it is measured every
  // time until a text fits at full size again.
  if (!small && text.size() * valueCharWidth_ <= valueRoom_) {
    box.setText(text);
    return;
  }
  QFont font = FittedFont(valueFont_, text, valueRoom_);
  small = font != valueFont_;
  // Refitting replaces the box's font, so the bold of a marked selection has to be set again here.
  font.setBold(selectionMarked_ && index == selected_);
  box.setFont(font);
  box.setText(text);
}

// "Batt0 Volt: 4.12 V": the whole name, the value as the box holds it and
// the unit, also where the box draws the value small.
void ChannelGrid::UpdateValueToolTip(int index) {
  QLineEdit* box = widgets_[static_cast<std::size_t>(index)].value;
  if (!box) return;
  const ChannelTexts& texts = texts_[static_cast<std::size_t>(index)];
  QString tip = Text(texts.name);
  // While the box is empty the tip reads Name (unit) instead, and any limit tip goes on a second
  // line.
  if (!texts.value.empty()) tip += QStringLiteral(": ") + Text(texts.value);
  if (!texts.unit.empty()) tip += (texts.value.empty() ? QStringLiteral(" (%1)") : QStringLiteral(" %1")).arg(Text(texts.unit));
  const QString& limitTip = limitTips_[static_cast<std::size_t>(index)];
  if (!limitTip.isEmpty()) tip += QLatin1Char('\n') + limitTip;
  box->setToolTip(tip);
}

void ChannelGrid::SetLimitTips(const std::array<QString, kChannelSlots>& tips) {
  if (tips == limitTips_) return;
  limitTips_ = tips;
  for (int index = 0; index < kChannelSlots; ++index)
    if (HasRow(index)) UpdateValueToolTip(index);
}

QString ChannelGrid::ValueToolTip(int index) const {
  const QLineEdit* box = HasRow(index) ? widgets_[static_cast<std::size_t>(index)].value : nullptr;
  return box ? box->toolTip() : QString();
}

void ChannelGrid::SetSelectionMarked(bool marked) {
  selectionMarked_ = marked;
  // Only the selected box's colour depends on the mark, so only it is repainted before bold and
  // frame are placed.
  if (HasRow(selected_)) SetValueBackground(selected_, BackgroundOf(selected_));
  PlaceSelectionFrame();
}

bool ChannelGrid::SelectionBold() const {
  // selected_ can be negative, hence the range check before indexing widgets_.
  const bool inRange = selected_ >= 0 && selected_ < kChannelSlots;
  const QLineEdit* box = inRange ? widgets_[static_cast<std::size_t>(selected_)].value : nullptr;
  return box != nullptr && box->font().bold();
}

void ChannelGrid::ClearTextSelections() {
  for (const RowWidgets& w : widgets_)
    if (w.value) w.value->deselect();
}

QString ChannelGrid::ValueText(int index) const {
  if (!HasRow(index)) return {};
  return Text(texts_[static_cast<std::size_t>(index)].value);
}

void ChannelGrid::ShowSelection(int channel) {
  selected_ = channel;
  // Every row is repainted and its selector set, so the previous selection loses its colour and
  // its check.
  for (int index = 0; index < kChannelSlots; ++index) {
    if (!HasRow(index)) continue;
    SetValueBackground(index, BackgroundOf(index));
    SetSelectorChecked(index, index == channel);
  }
  PlaceSelectionFrame();
}

void ChannelGrid::FocusSelector(int channel) {
  if (!HasRow(channel)) return;
  if (QRadioButton* selector = widgets_[static_cast<std::size_t>(channel)].selector) selector->setFocus();
}

void ChannelGrid::ShowLimitLevels(const std::array<LimitLevel, kChannelSlots>& levels) {
  if (levels == levels_) return;
  levels_ = levels;
  for (int index = 0; index < kChannelSlots; ++index)
    if (HasRow(index)) SetValueBackground(index, BackgroundOf(index));
  PlaceSelectionFrame();
}

QColor ChannelGrid::BackgroundOf(int index) const {
  switch (levels_[static_cast<std::size_t>(index)]) {
    case LimitLevel::Red: return kLimitRedColour;
    case LimitLevel::Yellow: return kLimitYellowColour;
    case LimitLevel::Within: break;
  }
  // Without a selection, boxes within limits keep the window grey.
  if (selected_ < 0) return kWindowGrey;
  // While limits colour the boxes, the selection is told by its frame, so
  // that its light yellow is never taken for a yellow alarm.
  return index == selected_ && !selectionMarked_ ? kSelectedValueColour : kValueColour;
}

void ChannelGrid::PlaceSelectionFrame() {
  const bool inRange = selected_ >= 0 && selected_ < kChannelSlots;
  QLineEdit* box = inRange ? widgets_[static_cast<std::size_t>(selected_)].value : nullptr;
  for (int index = 0; index < kChannelSlots; ++index) {
    QLineEdit* each = widgets_[static_cast<std::size_t>(index)].value;
    if (!each) continue;
    QFont font = each->font();
    // Only the selected box is bold, and only while the selection is marked; boxes already right
    // are not given a new font.
    const bool bold = selectionMarked_ && each == box;
    if (font.bold() == bold) continue;
    font.setBold(bold);
    each->setFont(font);
  }
  // The frame shows when the selection is marked, or when the selected box carries a limit colour
  // and so cannot show the selection colour.
  if (box == nullptr || (!selectionMarked_ && levels_[static_cast<std::size_t>(selected_)] == LimitLevel::Within)) {
    selectionFrame_->hide();
    return;
  }
  // Two pixels out on each side, the width of the frame's border, so the border lies just outside
  // the box.
  selectionFrame_->setGeometry(box->geometry().adjusted(-2, -2, 2, 2));
  selectionFrame_->show();
  selectionFrame_->raise();
}

bool ChannelGrid::SelectionFramed() const { return !selectionFrame_->isHidden(); }

void ChannelGrid::SetValueBackground(int index, const QColor& colour) {
  // The colour is recorded even for a slot without a box, and ValueBackground reports it.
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
  if (!selector || selector->isChecked() == checked) return;
  // The blocker keeps toggled from reaching the lambda, so a selection made from code does not
  // emit ChannelClicked; checked_ is set above instead.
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
  // For example, the name Batt0 Volt with unit V gives Batt0 Volt (V); an empty unit leaves the
  // name alone.
  if (!texts.unit.empty()) caption += QStringLiteral(" (") + Text(texts.unit) + QLatin1Char(')');
  return caption;
}

}  // namespace corvane::ui
