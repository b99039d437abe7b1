/*
 * Builds the fetch dialog and checks its fields when the user presses Fetch. The overridden accept
 * runs Read, shows its message in the red label and closes the dialog only when that message is
 * empty. Read fills choice_ only after every check passes, so Choice() keeps the last good
 * reading. ParseFetchTime turns the Since and Until texts into UTC milliseconds.
 */
#include "network/fetch_dialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "satnogs/satnogs_settings.h"
#include "utc_time.h"

namespace corvane::ui {

// The text is trimmed first so spaces don't spoil the length test. A 10-character text, a bare
// YYYY-MM-DD, gets T00:00:00 added and means the start of that day. Any other text goes to
// ParseUtc as typed, and one it cannot parse gives no value.
std::optional<std::int64_t> ParseFetchTime(const QString& text) {
  const std::string utc = text.trimmed().toStdString();
  return ParseUtc(utc.size() == 10 ? utc + "T00:00:00" : utc);
}

FetchDialog::FetchDialog(const QString& noradId, const QString& file, QWidget* parent)
    : QDialog(parent),
      noradId_(new QLineEdit(noradId, this)),
      since_(new QLineEdit(this)),
      until_(new QLineEdit(this)),
      file_(new QLineEdit(file, this)),
      problem_(new QLabel(this)) {
  setObjectName("FetchDialog");
  setWindowTitle(QStringLiteral("Fetch from SatNOGS DB"));
  noradId_->setObjectName("FetchNoradId");
  since_->setObjectName("FetchSince");
  until_->setObjectName("FetchUntil");
  file_->setObjectName("FetchFile");
  problem_->setObjectName("FetchProblem");
  since_->setPlaceholderText(QStringLiteral("YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS, optional"));
  until_->setPlaceholderText(QStringLiteral("optional"));
  file_->setMinimumWidth(360);

  auto* browse = new QPushButton(QStringLiteral("&Browse…"), this);
  browse->setObjectName("FetchBrowse");
  connect(browse, &QPushButton::clicked, this, &FetchDialog::Browse);
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(file_, 1);
  fileRow->addWidget(browse);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("&NORAD ID:"), noradId_);
  form->addRow(QStringLiteral("&Since (UTC):"), since_);
  form->addRow(QStringLiteral("&Until (UTC):"), until_);
  auto* fileLabel = new QLabel(QStringLiteral("&File:"), this);
  fileLabel->setBuddy(file_);  // the row is a layout, which takes no mnemonic of its own
  form->addRow(fileLabel, fileRow);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // Fetch keeps the Ok role, so pressing it goes through the overridden accept and its checks.
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Fetch"));
  connect(buttons, &QDialogButtonBox::accepted, this, &FetchDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &FetchDialog::reject);

  auto* note = new QLabel(
      QStringLiteral("The frames are appended to the file page by page; a file that holds frames already "
                     "gets only newer ones. The API token comes from SATNOGS_TOKEN or "
                     "~/.config/corvane/satnogs-token."),
      this);
  note->setWordWrap(true);
  problem_->setStyleSheet(QStringLiteral("color: #b00000"));
  problem_->setWordWrap(true);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(note);
  layout->addWidget(problem_);
  layout->addWidget(buttons);
}

void FetchDialog::Browse() {
  // With DontConfirmOverwrite, choosing an existing file raises no overwrite question; a cancelled
  // chooser returns empty and leaves the field as it was.
  const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Fetch into"), file_->text(),
                                                      QStringLiteral("SatNOGS DB JSON (*.json);;All files (*)"),
                                                      nullptr, QFileDialog::DontConfirmOverwrite);
  if (!chosen.isEmpty()) file_->setText(chosen);
}

void FetchDialog::accept() {
  const QString problem = Read();
  problem_->setText(problem);
  if (problem.isEmpty()) QDialog::accept();
}

QString FetchDialog::Read() {
  FetchChoice choice;
  choice.noradId = noradId_->text().trimmed();
  if (!IsNoradId(choice.noradId.toStdString()))
    return QStringLiteral("The NORAD ID is the spacecraft's catalogue number: 1 to 9 digits.");
  // Each tuple names the field, the optional it fills and the label for the message; an empty
  // field is skipped and leaves that bound unset.
  for (auto [field, time, name] : {std::tuple{since_, &choice.sinceMs, "Since"}, std::tuple{until_, &choice.untilMs, "Until"}}) {
    if (field->text().trimmed().isEmpty()) continue;
    *time = ParseFetchTime(field->text());
    if (!*time) return QStringLiteral("%1 needs a UTC time YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS.").arg(QLatin1String(name));
  }
  // Equal Since and Until pass; only a reversed span is refused.
  if (choice.sinceMs && choice.untilMs && *choice.untilMs < *choice.sinceMs)
    return QStringLiteral("Until lies before Since.");
  choice.file = file_->text().trimmed();
  // The file is checked last, so with several bad fields the message names the first in form
  // order.
  if (choice.file.isEmpty()) return QStringLiteral("Name the file the frames go to.");
  choice_ = choice;
  return {};
}

}  // namespace corvane::ui
