/*
 * Shows each box modally with exec, placed first on the parent's screen when there is a parent.
 * Ask makes Yes the default button, and any result but Yes gives false.
 */
#include "common/message_boxes.h"

#include <QMessageBox>

#include "common/screen_placement.h"

namespace corvane::ui {

void QtMessageBoxes::ShowMessage(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
  if (parent) PlaceOnScreenOf(box, *parent);
  box.exec();
}

bool QtMessageBoxes::Ask(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
  box.setDefaultButton(QMessageBox::Yes);
  if (parent) PlaceOnScreenOf(box, *parent);
  return box.exec() == QMessageBox::Yes;
}

}  // namespace corvane::ui
