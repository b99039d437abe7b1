#include "live/live_dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace corvane::ui {

std::optional<TncChoice> QtLiveDialogs::AskTnc(QWidget* parent, const TncChoice& last) {
  QDialog dialog(parent);
  dialog.setObjectName("ConnectDialog");
  dialog.setWindowTitle("Connect to TNC");
  auto* host = new QLineEdit(last.host, &dialog);
  host->setObjectName("TncHost");
  auto* port = new QSpinBox(&dialog);
  port->setObjectName("TncPort");
  port->setRange(1, 65535);
  port->setValue(last.port);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  auto* form = new QFormLayout(&dialog);
  form->addRow("Host:", host);
  form->addRow("Port (KISS over TCP, usually 8001 or 8100):", port);
  form->addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // A host is needed before the dialog can be accepted.
  QObject::connect(host, &QLineEdit::textChanged, &dialog, [buttons](const QString& text) {
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!text.trimmed().isEmpty());
  });
  buttons->button(QDialogButtonBox::Ok)->setEnabled(!last.host.trimmed().isEmpty());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return TncChoice{host->text().trimmed(), port->value()};
}

QString QtLiveDialogs::ChooseFollowedLog(QWidget* parent) {
  return QFileDialog::getOpenFileName(parent, "Follow Log", {}, "Log files (*.kss *.KSS);;All files (*)");
}

}  // namespace corvane::ui
