/*
 * Lists the channels of ChannelTable that hold a field, each item carrying its channel index under
 * Qt::UserRole, and narrows the list as the filter line changes. The filter line keeps the focus:
 * keyPressEvent handles Enter and the arrow keys itself, and Choose turns the current visible item
 * into ChannelChosen with its add flag. Close only hides the dialog, so the dialog and its filter
 * text survive until it is next shown.
 */
#include "analysis/channel_chooser.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "channel_table.h"

namespace corvane::ui {

namespace {

// Gives entries such as "Name [unit]  (#12)". The bracket is left out when the unit is empty, and
// the index is always appended, so the filter can match a channel by its number too. Name and unit
// are read as Latin-1.
QString ItemText(const Channel& c) {
  QString text = QString::fromLatin1(c.name.data(), static_cast<qsizetype>(c.name.size()));
  if (!c.unit.empty()) text += QString(" [%1]").arg(QString::fromLatin1(c.unit.data(), static_cast<qsizetype>(c.unit.size())));
  return text + QString("  (#%1)").arg(c.index);
}

}  // namespace

ChannelChooser::ChannelChooser(QWidget* parent) : QDialog(parent) {
  setObjectName("ChannelChooser");
  setWindowTitle("Chart Channel");
  filter_ = new QLineEdit(this);
  filter_->setObjectName("ChannelFilter");
  filter_->setPlaceholderText("Type to filter, e.g. volt");
  filter_->setClearButtonEnabled(true);
  list_ = new QListWidget(this);
  list_->setObjectName("ChannelList");
  for (const Channel& c : ChannelTable) {
    if (!c.HoldsField()) continue;
    // Items are added in table order, the order ShownChannels reports.
    auto* item = new QListWidgetItem(ItemText(c), list_);
    item->setData(Qt::UserRole, c.index);
  }
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* show = buttons->addButton("&Show", QDialogButtonBox::AcceptRole);
  QPushButton* add = buttons->addButton("&Add", QDialogButtonBox::ActionRole);
  add->setToolTip("Adds the channel to the chart (Ctrl+Enter), up to four");
  buttons->addButton(QDialogButtonBox::Close);
  connect(show, &QPushButton::clicked, this, [this] { Choose(false); });
  connect(add, &QPushButton::clicked, this, [this] { Choose(true); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
  connect(filter_, &QLineEdit::textChanged, this, &ChannelChooser::ApplyFilter);
  connect(list_, &QListWidget::itemDoubleClicked, this,
          [this] { Choose(QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier)); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(filter_);
  layout->addWidget(list_);
  layout->addWidget(buttons);
  resize(320, 420);
  // Filtering once on empty text shows every item and makes the first one current, so Enter works
  // before anything is typed.
  ApplyFilter({});
}

QList<int> ChannelChooser::ShownChannels() const {
  QList<int> shown;
  for (int row = 0; row < list_->count(); ++row)
    if (!list_->item(row)->isHidden()) shown << list_->item(row)->data(Qt::UserRole).toInt();
  return shown;
}

// Every word typed must occur in the entry, in any case.
void ChannelChooser::ApplyFilter(const QString& text) {
  // Empty words are dropped, so an empty or all-blank filter has no words and every item matches.
  // For example, "bat volt" shows only the entries containing both "bat" and "volt".
  const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  QListWidgetItem* firstShown = nullptr;
  for (int row = 0; row < list_->count(); ++row) {
    QListWidgetItem* item = list_->item(row);
    bool match = true;
    for (const QString& word : words) match = match && item->text().contains(word, Qt::CaseInsensitive);
    item->setHidden(!match);
    if (match && !firstShown) firstShown = item;
  }
  // A current item that still shows stays current. Otherwise the first shown item becomes current,
  // or none when nothing matches.
  if (!list_->currentItem() || list_->currentItem()->isHidden()) list_->setCurrentItem(firstShown);
}

void ChannelChooser::Choose(bool add) {
  QListWidgetItem* item = list_->currentItem();
  // Nothing is emitted when no item is current or the current one is hidden, as after a filter
  // that matches nothing.
  if (!item || item->isHidden()) return;
  emit ChannelChosen(item->data(Qt::UserRole).toInt(), add);
}

// Enter charts the highlighted channel; the arrow keys move through the
// list without leaving the filter line.
void ChannelChooser::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    Choose(event->modifiers().testFlag(Qt::ControlModifier));
    return;
  }
  // Rows are scanned from the current one in the step's direction, skipping hidden rows, and
  // nothing moves past either end. With no current row (currentRow is -1), Down starts at row 0
  // and Up finds nothing.
  if (key == Qt::Key_Down || key == Qt::Key_Up) {  // the list moves on its own
    const int step = key == Qt::Key_Down ? 1 : -1;
    for (int row = list_->currentRow() + step; row >= 0 && row < list_->count(); row += step)
      if (!list_->item(row)->isHidden()) {
        list_->setCurrentRow(row);
        break;
      }
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace corvane::ui
