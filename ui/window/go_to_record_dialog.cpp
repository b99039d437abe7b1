/*
 * Builds a dialog with a prompt, an input line, a hidden red error label and OK/Cancel, and checks
 * the text through the Finder on OK. An error from the Finder keeps the dialog open, shows the
 * message and selects the input for another try. Otherwise RecordChosen carries the position and
 * the dialog closes. ShowGoToRecordDialog makes a dialog that deletes itself on close, ties
 * RecordChosen to `go`, and opens it window-modal without waiting.
 */
#include "window/go_to_record_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "common/screen_placement.h"

namespace corvane::ui {

GoToRecordDialog::GoToRecordDialog(Finder find, QWidget* parent) : QDialog(parent), find_(std::move(find)) {
  setObjectName("GoToRecord");
  setWindowTitle("Go to Record");
  auto* layout = new QVBoxLayout(this);
  auto* prompt = new QLabel("&Record number, or UTC time (2015-06-09 18:47:22 or 18:47):", this);
  input_ = new QLineEdit(this);
  // The "&R" of the prompt then moves the focus to the input.
  prompt->setBuddy(input_);
  error_ = new QLabel(this);
  error_->setWordWrap(true);
  QPalette red = error_->palette();
  red.setColor(QPalette::WindowText, QColor(200, 0, 0));
  error_->setPalette(red);
  error_->hide();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &GoToRecordDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &GoToRecordDialog::reject);
  layout->addWidget(prompt);
  layout->addWidget(input_);
  layout->addWidget(error_);
  layout->addWidget(buttons);
}

// Empty before the first failed try.
QString GoToRecordDialog::ErrorText() const { return error_->isHidden() ? QString() : error_->text(); }

void GoToRecordDialog::accept() {
  const RecordTarget target = find_(input_->text());
  if (!target.error.isEmpty()) {
    error_->setText(target.error);
    error_->show();
    input_->selectAll();
    input_->setFocus();
    return;
  }
  // The record is shown before the dialog closes.
  emit RecordChosen(target.position);
  QDialog::accept();
}

GoToRecordDialog* ShowGoToRecordDialog(QWidget* parent, GoToRecordDialog::Finder find,
                                       std::function<void(std::int64_t)> go) {
  auto* dialog = new GoToRecordDialog(std::move(find), parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // With the dialog as context, the connection ends when the dialog is deleted.
  QObject::connect(dialog, &GoToRecordDialog::RecordChosen, dialog, std::move(go));
  if (parent) PlaceOnScreenOf(*dialog, *parent);
  dialog->open();
  return dialog;
}

}  // namespace corvane::ui
