/*
 * Lists the kept frames of a RejectedFrameList in a table that can be filtered by reason, with a
 * hex dump of the selected frame. A read-only table model reads the list row by row on demand and
 * also gives each row's reason as an integer under kReasonRole. A QSortFilterProxyModel matches
 * that integer against an anchored regular expression, and the current row is mapped back through
 * the proxy to fill the bytes pane. The counts in the reason box and the note come from the list's
 * totals, which include frames that were not kept.
 */
#include "inspection/rejected_frames_dialog.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include "rejected_csv.h"

namespace corvane::ui {

namespace {

// Carries the reason's enum number apart from the displayed text, which can also hold the detail,
// so the filter can match it exactly.
constexpr int kReasonRole = Qt::UserRole;
enum Column { kFile, kOffset, kLine, kReason, kLength, kBytes, kColumns };

QString ReasonText(const KeptRejectedFrame& frame) {
  QString text = QString::fromUtf8(RejectReasonText(frame.reason));
  if (!frame.detail.empty()) text += ": " + QString::fromStdString(frame.detail);
  return text;
}

// Rows of 16 bytes, each led by the position of its first byte.
QString HexDumpText(const std::vector<std::uint8_t>& bytes) {
  QString text;
  for (std::size_t row = 0; row < bytes.size(); row += 16) {
    text += QString("%1 ").arg(row + 1, 4);
    for (std::size_t i = row; i < std::min(bytes.size(), row + 16); ++i)
      text += QString(" %1").arg(bytes[i], 2, 16, QLatin1Char('0')).toUpper();
    text += '\n';
  }
  return text;
}

// The kept frames as the decode had reported them when the model was made.
class RejectedFramesModel : public QAbstractTableModel {
 public:
  RejectedFramesModel(std::shared_ptr<const RejectedFrameList> list, QObject* parent)
      : QAbstractTableModel(parent), list_(std::move(list)), rows_(static_cast<int>(list_->KeptCount())) {}

  // A flat table: no index has children.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kColumns; }

  QVariant data(const QModelIndex& index, int role) const override {
    // Only the display text and the reason number are served; every other role gets an empty
    // QVariant.
    if (!index.isValid() || (role != Qt::DisplayRole && role != kReasonRole)) return {};
    // This role skips putting the whole frame together, since the filter asks for it on every row.
    if (role == kReasonRole) return static_cast<int>(list_->ReasonAt(static_cast<std::size_t>(index.row())));
    const KeptRejectedFrame frame = list_->At(static_cast<std::size_t>(index.row()));
    switch (index.column()) {
      case kFile: return QString::fromLocal8Bit(frame.file);
      // A missing offset, or a zero line or length, gives an empty cell rather than 0.
      case kOffset: return frame.hasOffset ? QVariant(static_cast<qulonglong>(frame.offset)) : QVariant();
      case kLine: return frame.line > 0 ? QVariant(static_cast<qulonglong>(frame.line)) : QVariant();
      case kReason: return ReasonText(frame);
      case kLength: return frame.length > 0 ? QVariant(static_cast<qlonglong>(frame.length)) : QVariant();
      case kBytes: return QString::fromStdString(HexText(frame.bytes));
      default: return {};
    }
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const kNames[kColumns] = {"File", "Byte Offset", "Line", "Reason", "Length", "Bytes"};
    return QString(kNames[section]);
  }

  KeptRejectedFrame Frame(int row) const { return list_->At(static_cast<std::size_t>(row)); }

 private:
  std::shared_ptr<const RejectedFrameList> list_;
  int rows_;
};

}  // namespace

RejectedFramesDialog::RejectedFramesDialog(std::shared_ptr<const RejectedFrameList> list, QWidget* parent)
    : QDialog(parent), list_(std::move(list)) {
  setWindowTitle("Frames Not Decoded");
  setObjectName("FramesNotDecoded");
  auto* model = new RejectedFramesModel(list_, this);
  filter_ = new QSortFilterProxyModel(this);
  filter_->setSourceModel(model);
  // The proxy compares the text form of each row's reason number in the Reason column with the
  // expression set by SetReasonFilter.
  filter_->setFilterRole(kReasonRole);
  filter_->setFilterKeyColumn(kReason);

  reasons_ = new QComboBox(this);
  reasons_->setObjectName("ReasonFilter");
  const auto counts = list_->CountsByReason();
  // The total counts every reported frame, kept or not, so it can exceed the number of table rows.
  std::uint64_t total = 0;
  for (const std::uint64_t c : counts) total += c;
  // Item data -1 stands for every reason. Each other item carries its RejectReason number, which
  // the lambda below passes to SetReasonFilter.
  reasons_->addItem(QString("Every reason (%1)").arg(total), -1);
  for (int r = 0; r < kRejectReasons; ++r)
    reasons_->addItem(QString("%1 (%2)")
                          .arg(QString::fromUtf8(RejectReasonText(static_cast<RejectReason>(r))))
                          .arg(counts[static_cast<std::size_t>(r)]),
                      r);
  connect(reasons_, &QComboBox::currentIndexChanged, this,
          [this](int item) { SetReasonFilter(reasons_->itemData(item).toInt()); });

  table_ = new QTableView(this);
  table_->setModel(filter_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->verticalHeader()->hide();
  // Rows are made just a little taller than one line of text.
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setWordWrap(false);
  const int digit = table_->fontMetrics().horizontalAdvance(QLatin1Char('0'));
  // Widths are given in digit widths; the Bytes column, which is not listed here, stretches to
  // fill what is left.
  for (const auto& [column, digits] : {std::pair{kFile, 30}, {kOffset, 12}, {kLine, 7}, {kReason, 36}, {kLength, 7}})
    table_->setColumnWidth(column, digits * digit);
  // The current index can also be moved from the keyboard. It is an index of the proxy, not of the
  // model.
  connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { ShowBytesOf(current); });

  bytes_ = new QPlainTextEdit(this);
  bytes_->setReadOnly(true);
  bytes_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // This keeps the dump to about eight lines; longer frames scroll.
  bytes_->setMaximumHeight(bytes_->fontMetrics().height() * 8);
  bytes_->setPlaceholderText("Choose a frame to see its bytes");

  note_ = new QLabel(this);
  note_->setObjectName("NotKeptNote");
  QString note = total == 1 ? QString("1 frame became no record") : QString("%1 frames became no record").arg(total);
  // Only when frames were reported past the store's capacity does the note add how many rows are
  // listed, followed by NotKeptNote's text for the rest.
  if (const std::uint64_t rest = list_->NotKept(); rest > 0)
    note += QString(": %1 listed %2").arg(model->rowCount({})).arg(QString::fromStdString(NotKeptNote(rest)));
  note_->setText(note);

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("Reason:", this));
  top->addWidget(reasons_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(table_, 1);
  layout->addWidget(bytes_);
  layout->addWidget(note_);
  resize(900, 520);
}

void RejectedFramesDialog::SetReasonFilter(int reason) {
  // The anchors stop reason 1 from also matching 10 or 11: reason 3 gives "^3$". An empty
  // expression lets every row through.
  filter_->setFilterRegularExpression(reason < 0 ? QRegularExpression()
                                                 : QRegularExpression(QString("^%1$").arg(reason)));
  // Brings the box in line when the filter is set from code. The blocker keeps setCurrentIndex
  // from calling SetReasonFilter again through the connection.
  const int item = reasons_->findData(reason);
  if (item >= 0 && item != reasons_->currentIndex()) {
    const QSignalBlocker quiet(reasons_);
    reasons_->setCurrentIndex(item);
  }
}

int RejectedFramesDialog::ShownRows() const { return filter_->rowCount(); }

void RejectedFramesDialog::ShowBytesOf(const QModelIndex& index) {
  if (!index.isValid()) {
    bytes_->clear();
    return;
  }
  // A proxy row is not a source row once a filter is active: with one reason chosen, proxy row 0
  // may be source row 7, so the index is mapped first.
  const auto* model = static_cast<const RejectedFramesModel*>(filter_->sourceModel());
  const KeptRejectedFrame frame = model->Frame(filter_->mapToSource(index).row());
  // A frame with no bytes shows its reason text instead of an empty dump.
  bytes_->setPlainText(frame.bytes.empty() ? ReasonText(frame) : HexDumpText(frame.bytes));
}

}  // namespace corvane::ui
