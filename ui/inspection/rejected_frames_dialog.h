// View > "Frames Not Decoded": every frame of the Open that became no
// record, with its file, byte offset (or an export's line), reason and
// bytes, and a filter by reason. It lists what the decode had reported when
// the dialog opened.
#pragma once

#include <QDialog>
#include <memory>

#include "rejected_frames.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QSortFilterProxyModel;
class QTableView;

namespace corvane::ui {

class RejectedFramesDialog : public QDialog {
  Q_OBJECT

 public:
  RejectedFramesDialog(std::shared_ptr<const RejectedFrameList> list, QWidget* parent = nullptr);

  // -1 for every reason, else a RejectReason.
  void SetReasonFilter(int reason);
  // The rows the filter lets through.
  int ShownRows() const;
  QComboBox* ReasonBox() const { return reasons_; }
  QTableView* Table() const { return table_; }
  QLabel* Note() const { return note_; }

 private:
  void ShowBytesOf(const QModelIndex& index);

  std::shared_ptr<const RejectedFrameList> list_;
  QComboBox* reasons_;
  QTableView* table_;
  QSortFilterProxyModel* filter_;
  QPlainTextEdit* bytes_;
  QLabel* note_;
};

}  // namespace corvane::ui
