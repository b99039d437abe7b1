// The about box "Info": what the program is, its version and its
// disclaimer. It does not block the main window.
#pragma once

#include <QDialog>

class QLabel;

namespace corvane::ui {

inline constexpr const char* kVersionText = "Version 0.2    (10 June 2015)";

// "Program version X.Y.Z": the version this program was built as.
QString ProgramVersionText();

class AboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit AboutBox(QWidget* parent = nullptr);
  QString VersionText() const;

 private:
  QLabel* version_;  // the version line
};

}  // namespace corvane::ui
