// View > "Messages": every note, warning and error of the session with its
// time, in a dock beside the window. The status line shows one message at a
// time; the log keeps them all, and copies them (Ctrl+C or "Copy") as lines
// of "time<TAB>severity<TAB>text".
#pragma once

#include <QDateTime>
#include <QDockWidget>
#include <QString>
#include <vector>

#include "messages/status_kind.h"

class QTreeWidget;

namespace corvane::ui {

class MessageLog : public QDockWidget {
  Q_OBJECT

 public:
  struct Entry {
    QDateTime when;
    StatusKind kind;
    QString text;
  };

  explicit MessageLog(QWidget* parent = nullptr);

  void Add(const QDateTime& when, StatusKind kind, const QString& text);
  const std::vector<Entry>& Entries() const { return entries_; }
  // The selected messages as lines, or all of them when none is selected.
  QString CopyText() const;
  // Puts CopyText() on the clipboard.
  void Copy() const;

 private:
  std::vector<Entry> entries_;
  QTreeWidget* list_;
};

}  // namespace corvane::ui
