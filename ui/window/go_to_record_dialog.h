// "File" / "Go to Record…": asks for a record number or a UTC time and shows
// that record. A text that names no record is answered in the dialog, which
// stays open for another try.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>

#include "window/record_search.h"

class QLabel;
class QLineEdit;

namespace corvane::ui {

class GoToRecordDialog : public QDialog {
  Q_OBJECT

 public:
  using Finder = std::function<RecordTarget(const QString& text)>;
  explicit GoToRecordDialog(Finder find, QWidget* parent = nullptr);

  QLineEdit* Input() const { return input_; }
  QString ErrorText() const;

  // Looks the text up: shows the record and closes, or says why not.
  void accept() override;

 signals:
  void RecordChosen(std::int64_t position);

 private:
  Finder find_;
  QLineEdit* input_;
  QLabel* error_;
};

// Opens the dialog over `parent` without blocking it; `go` shows the record.
GoToRecordDialog* ShowGoToRecordDialog(QWidget* parent, GoToRecordDialog::Finder find,
                                       std::function<void(std::int64_t)> go);

}  // namespace corvane::ui
