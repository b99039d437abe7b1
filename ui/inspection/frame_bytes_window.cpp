/*
 * Shows one stored record's frame as hex bytes above a table with a row for each header field and
 * each channel that holds a field, with an explanation line beneath. Each row's cells carry the
 * channel index and the first and last byte positions as item data; hovering a byte finds its row
 * by those positions, and hovering or choosing a row highlights its bytes in the hex view. The
 * chosen row is kept across records, while a hovered row shows a second range until the pointer
 * leaves. Describe builds the explanation from the channel table, the frame bytes and the decoded
 * values.
 */
#include "inspection/frame_bytes_window.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "frame_layout.h"
#include "inspection/hex_view.h"

namespace corvane::ui {

namespace {

// Item data roles shared by the three cells of a row, so any column's item answers for the row.
constexpr int kChannelRole = Qt::UserRole;  // the channel index, -1 for a header field
constexpr int kFirstRole = Qt::UserRole + 1;
constexpr int kLastRole = Qt::UserRole + 2;
enum Column { kBytesColumn, kNameColumn, kValueColumn, kColumns };

QString Positions(int first, int last) {
  // Example: 3 and 4 give "3–4" with an en dash; 5 and 5 give "5".
  return first == last ? QString::number(first) : QString("%1\u2013%2").arg(first).arg(last);
}

// Up to 15 significant digits, in fixed or exponent form, whichever is shorter.
QString Number(double value) { return QString::number(value, 'g', 15); }

QTableWidgetItem* Item(const QString& text, int channel, int first, int last) {
  auto* item = new QTableWidgetItem(text);
  item->setData(kChannelRole, channel);
  item->setData(kFirstRole, first);
  item->setData(kLastRole, last);
  // Not editable: the table only displays the frame.
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

FrameBytesWindow::FrameBytesWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName("FrameBytes");
  setWindowTitle("Frame Bytes");
  title_ = new QLabel("No record is shown", this);
  hex_ = new HexView(this);
  fields_ = new QTableWidget(0, kColumns, this);
  fields_->setHorizontalHeaderLabels({"Positions", "Field", "Value"});
  fields_->verticalHeader()->hide();
  // Rows four pixels taller than a line of the table's font.
  fields_->verticalHeader()->setDefaultSectionSize(fields_->fontMetrics().height() + 4);
  fields_->horizontalHeader()->setSectionResizeMode(kBytesColumn, QHeaderView::ResizeToContents);
  fields_->horizontalHeader()->setSectionResizeMode(kNameColumn, QHeaderView::ResizeToContents);
  fields_->horizontalHeader()->setStretchLastSection(true);
  fields_->setSelectionBehavior(QAbstractItemView::SelectRows);
  fields_->setSelectionMode(QAbstractItemView::SingleSelection);
  fields_->setMouseTracking(true);
  info_ = new QLabel(this);
  info_->setObjectName("FrameBytesInfo");
  info_->setWordWrap(true);
  info_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Keeps room for three lines, so a longer wrapped description does not squeeze the table.
  info_->setMinimumHeight(info_->fontMetrics().height() * 3);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title_);
  layout->addWidget(hex_);
  layout->addWidget(fields_, 1);
  layout->addWidget(info_);
  // Wide enough for the hex view plus 60 pixels of margins, and 700 pixels tall.
  resize(hex_->sizeHint().width() + 60, 700);

  // Hovering a byte hovers the field holding it; a byte in no field gives -1, which MarkRow turns
  // back to the chosen row.
  connect(hex_, &HexView::PositionHovered, this, [this](int position) { MarkRow(RowAtPosition(position), false); });
  // cellEntered is sent only because mouse tracking is on for the table.
  connect(fields_, &QTableWidget::cellEntered, this, [this](int row, int) { MarkRow(row, false); });
  // Moving the current cell chooses that row, which also clears any hovered range.
  connect(fields_, &QTableWidget::currentCellChanged, this, [this](int row) { MarkRow(row, true); });
}

void FrameBytesWindow::ShowRecord(const TelemetryRecord& record, std::int64_t number, const QString& heardBy) {
  const FrameBytes frame = record.Frame();
  // Kept in the window, so hovering and Describe read the bytes of this record later.
  bytes_.assign(frame.begin(), frame.end());
  values_ = record.Values();
  title_->setText(QString("Record %1 from %2, %3 bytes stored")
                      .arg(number)
                      .arg(QString::fromLocal8Bit(record.File()))
                      .arg(bytes_.size()) +
                  (heardBy.isEmpty() ? QString() : "\n" + heardBy));
  hex_->SetBytes(bytes_);
  FillFields();
  // The signals were blocked during the refill, so the hex view and the explanation are brought up
  // to date here.
  MarkRow(chosenRow_, true);
}

void FrameBytesWindow::ChooseChannel(int channel) {
  const int row = RowOfChannel(channel);
  // Blocks currentCellChanged so MarkRow runs once, below, with the same row; a channel without a
  // row sets no current cell and clears the choice.
  const QSignalBlocker quiet(fields_);
  fields_->setCurrentCell(row, 0);
  // After the table has laid out its rows, which a window just shown has not yet.
  if (row >= 0)
    QTimer::singleShot(0, fields_, [this, row] {
      // The row is checked again, since the table may hold fewer rows by the time the queued call
      // runs.
      if (row < fields_->rowCount()) fields_->scrollToItem(fields_->item(row, 0), QAbstractItemView::PositionAtCenter);
    });
  MarkRow(row, true);
}

QString FrameBytesWindow::TitleText() const { return title_->text(); }
QString FrameBytesWindow::InfoText() const { return info_->text(); }

// The header fields, then every channel in the order of the table.
void FrameBytesWindow::FillFields() {
  const std::vector<HeaderField> header = HeaderFields(bytes_);
  const QSignalBlocker quiet(fields_);
  // Without the blocker, emptying the table would move the current cell to -1 and MarkRow would
  // forget the chosen row.
  fields_->setRowCount(0);
  const auto add = [this](const QString& positions, const QString& name, const QString& value, int channel, int first,
                          int last) {
    const int row = fields_->rowCount();
    fields_->insertRow(row);
    fields_->setItem(row, kBytesColumn, Item(positions, channel, first, last));
    fields_->setItem(row, kNameColumn, Item(name, channel, first, last));
    fields_->setItem(row, kValueColumn, Item(value, channel, first, last));
  };
  // Header fields are stored with channel -1, which RowOfChannel never matches and Describe treats
  // as a header.
  for (const HeaderField& field : header)
    add(Positions(field.bytes.first, field.bytes.last), QString::fromUtf8(field.name),
        QString::fromStdString(field.value), -1, field.bytes.first, field.bytes.last);
  for (const Channel& channel : ChannelTable) {
    if (!channel.HoldsField()) continue;
    const auto bytes = ChannelBytes(channel.index);
    const QString name = QString::fromUtf8(channel.name.data(), static_cast<qsizetype>(channel.name.size()));
    // A channel with no byte range reads "pointing" and stores positions 0 to 0, which MarkRow
    // treats as having no range.
    add(bytes ? Positions(bytes->first, bytes->last) : QString("pointing"), name,
        Number(values_[static_cast<std::size_t>(channel.index)]), channel.index, bytes ? bytes->first : 0,
        bytes ? bytes->last : 0);
  }
  // Still inside the blocker, so this restores the current cell without calling MarkRow.
  fields_->setCurrentCell(chosenRow_, 0);  // the rows are the same for every frame
}

void FrameBytesWindow::MarkRow(int row, bool choose) {
  // A hover that ends with no row falls back to the chosen row for the explanation text.
  if (row < 0 && !choose) row = chosenRow_;  // the pointer left: back to the chosen field
  std::optional<PositionRange> range;
  if (row >= 0 && row < fields_->rowCount()) {
    const QTableWidgetItem* item = fields_->item(row, 0);
    // Only a first position above 0 gives a range; pointing channels store 0 and highlight no
    // bytes.
    if (const int first = item->data(kFirstRole).toInt(); first > 0)
      range = PositionRange{first, item->data(kLastRole).toInt()};
  }
  if (choose) {
    chosenRow_ = row;
    hex_->SetChosen(range);
    hex_->SetHovered(std::nullopt);
  } else {
    // The chosen row is already highlighted as chosen, so hovering it adds no second range.
    hex_->SetHovered(row == chosenRow_ ? std::nullopt : range);
  }
  info_->setText(Describe(row));
}

int FrameBytesWindow::RowAtPosition(int position) const {
  // Positions start at 1, so 0 or less matches no row, even the pointing rows stored as 0 to 0.
  if (position <= 0) return -1;
  for (int row = 0; row < fields_->rowCount(); ++row) {
    const QTableWidgetItem* item = fields_->item(row, 0);
    // The first row whose range holds the position wins, header fields coming before channels.
    if (PositionRange{item->data(kFirstRole).toInt(), item->data(kLastRole).toInt()}.Holds(position)) return row;
  }
  return -1;
}

int FrameBytesWindow::RowOfChannel(int channel) const {
  // -1 is the header fields' index, so a negative channel finds no row.
  if (channel < 0) return -1;
  for (int row = 0; row < fields_->rowCount(); ++row)
    if (fields_->item(row, 0)->data(kChannelRole).toInt() == channel) return row;
  return -1;
}

QString FrameBytesWindow::Describe(int row) const {
  if (row < 0 || row >= fields_->rowCount()) return "Point at a byte or a field to see what it holds.";
  const QTableWidgetItem* item = fields_->item(row, 0);
  const int index = item->data(kChannelRole).toInt();
  const QString name = fields_->item(row, kNameColumn)->text();
  // A header row reads, for example, "name, positions 3–4: value" from its cells.
  if (index < 0)
    return QString("%1, positions %2: %3").arg(name, item->text(), fields_->item(row, kValueColumn)->text());
  const Channel& channel = ChannelTable[static_cast<std::size_t>(index)];
  const QString unit = QString::fromUtf8(channel.unit.data(), static_cast<qsizetype>(channel.unit.size()));
  const QString result = Number(values_[static_cast<std::size_t>(index)]) + (unit.isEmpty() ? "" : " " + unit);
  const QString code = QString::fromUtf8(FieldCodeText(channel.code).data());
  // A channel without bytes has no raw reading; its value comes from the pointing record.
  if (!ChannelBytes(index))
    return QString("%1 (channel %2): %3, from the pointing record before the frame; value %4")
        .arg(name).arg(index).arg(code, result);
  // Reads the raw value from the kept bytes, shown before the arrow with the scaled value and unit
  // after it.
  const ChannelReading reading = ReadChannel(bytes_, index);
  return QString("%1 (channel %2): positions %3, %4; scaling %5; raw %6 \u2192 %7")
      .arg(name).arg(index).arg(item->text(), code, QString::fromUtf8(ScalingText(channel.scaling).data()),
                                Number(reading.raw), result);
}

}  // namespace corvane::ui
