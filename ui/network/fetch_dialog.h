// "File" / "Fetch from SatNOGS DB…": the spacecraft's NORAD ID, an optional
// time span (UTC) and the JSON file the pages go to, with a Browse button.
// OK is taken only when every field is in its form; the first that is not
// is named beside the buttons.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <optional>

class QLabel;
class QLineEdit;

namespace corvane::ui {

struct FetchChoice {
  QString noradId;
  std::optional<std::int64_t> sinceMs, untilMs;  // UTC
  QString file;
};

class FetchDialog : public QDialog {
  Q_OBJECT

 public:
  FetchDialog(const QString& noradId, const QString& file, QWidget* parent = nullptr);

  // The fields as read by the last OK.
  const FetchChoice& Choice() const { return choice_; }

  void accept() override;

 private:
  void Browse();
  // Empty when the fields are good (Choice() then holds them); else what is wrong.
  QString Read();

  QLineEdit* noradId_;
  QLineEdit* since_;
  QLineEdit* until_;
  QLineEdit* file_;
  QLabel* problem_;
  FetchChoice choice_;
};

// "2026-12-01" or "2026-12-01T06:00:00" as UTC milliseconds.
std::optional<std::int64_t> ParseFetchTime(const QString& text);

}  // namespace corvane::ui
