// What a status line message is: routine progress that the next one
// replaces, a note kept in the message log, or a warning or error that
// holds the status line until the user acts.
#pragma once

#include <QString>

namespace corvane::ui {

enum class StatusKind {
  Progress,  // the status line only: percentages, live counts
  Note,      // the status line and the message log
  Warning,
  Error,
};

inline bool IsAlert(StatusKind kind) { return kind == StatusKind::Warning || kind == StatusKind::Error; }

inline QString KindName(StatusKind kind) {
  switch (kind) {
    case StatusKind::Progress: return QStringLiteral("progress");
    case StatusKind::Note: return QStringLiteral("note");
    case StatusKind::Warning: return QStringLiteral("warning");
    case StatusKind::Error: return QStringLiteral("error");
  }
  return {};
}

}  // namespace corvane::ui
