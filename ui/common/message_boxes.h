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
  // A question with Yes and No; true for Yes. No unless a box says otherwise.
  virtual bool Ask(QWidget* /*parent*/, const QString& /*caption*/, const QString& /*text*/) { return false; }
};

class QtMessageBoxes : public MessageBoxes {
 public:
  void ShowMessage(QWidget* parent, const QString& caption, const QString& text) override;
  bool Ask(QWidget* parent, const QString& caption, const QString& text) override;
};

}  // namespace corvane::ui
