// Message boxes of the window, behind an interface that tests replace.
#pragma once

#include <QString>

class QWidget;

namespace corvane::ui {

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // A modal box with the text and an OK button.
  virtual void ShowMessage(QWidget* parent, const QString& caption, const QString& text) = 0;
};

class QtMessageBoxes : public MessageBoxes {
 public:
  void ShowMessage(QWidget* parent, const QString& caption, const QString& text) override;
};

}  // namespace corvane::ui
