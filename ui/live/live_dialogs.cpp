/*
 * Qt versions of the live session's questions. Each one builds a modal dialog, places it on the
 * parent's screen when there is a parent, runs it with exec and turns the answer into a plain
 * value. Cancelling gives nullopt, an empty path or SessionStart::Cancel, and the object names let
 * tests find the widgets.
 */
#include "live/live_dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

#include "common/screen_placement.h"

namespace corvane::ui {

std::optional<TncChoice> QtLiveDialogs::AskTnc(QWidget* parent, const TncChoice& last) {
  QDialog dialog(parent);
  dialog.setObjectName("ConnectDialog");
  dialog.setWindowTitle("Connect to TNC");
  auto* host = new QLineEdit(last.host, &dialog);
  host->setObjectName("TncHost");
  auto* port = new QSpinBox(&dialog);
  port->setObjectName("TncPort");
  // The spin box keeps the port between 1 and 65535, and setValue clamps a remembered port that
  // lies outside that range.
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
  // The textChanged handler runs only on edits, so the first state of OK is set here from the
  // pre-filled host; an empty or blank last host starts with OK disabled.
  buttons->button(QDialogButtonBox::Ok)->setEnabled(!last.host.trimmed().isEmpty());
  if (parent) PlaceOnScreenOf(dialog, *parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // The host is trimmed again, so spaces typed around it in the field never reach the returned
  // choice.
  return TncChoice{host->text().trimmed(), port->value()};
}

QString QtLiveDialogs::ChooseFollowedLog(QWidget* parent) {
  // The file dialog returns an empty string on cancel, which is the cancel answer the interface
  // expects.
  return QFileDialog::getOpenFileName(parent, "Follow Log", {}, "Log files (*.kss *.KSS);;All files (*)");
}

SessionStart QtLiveDialogs::AskContinue(QWidget* parent, std::int64_t records) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Live Session"),
                  QStringLiteral("%1 records are shown. Continue this session, with the new records after them, "
                                 "or start a new session without them?")
                      .arg(records),
                  QMessageBox::Cancel, parent);
  box.setObjectName("ContinueSessionBox");
  QPushButton* keep = box.addButton(QStringLiteral("&Continue Session"), QMessageBox::AcceptRole);
  QPushButton* fresh = box.addButton(QStringLiteral("Start &New Session"), QMessageBox::DestructiveRole);
  box.setDefaultButton(keep);
  if (parent) PlaceOnScreenOf(box, *parent);
  // The return value of exec is ignored and the answer is read from the clicked button, so Cancel,
  // Escape or closing the box all give SessionStart::Cancel.
  box.exec();
  if (box.clickedButton() == keep) return SessionStart::Continue;
  if (box.clickedButton() == fresh) return SessionStart::New;
  return SessionStart::Cancel;
}

}  // namespace corvane::ui
