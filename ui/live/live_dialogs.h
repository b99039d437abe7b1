// What a live session asks the user: the TNC's host and port, and the log
// to follow. The window asks through this interface so that tests can answer
// in the dialogs' place.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

class QWidget;

namespace corvane::ui {

// What a live session does with the records already shown.
enum class SessionStart { Continue, New, Cancel };

struct TncChoice {
  QString host;
  int port = 8001;
};

class LiveDialogs {
 public:
  virtual ~LiveDialogs() = default;
  // Nothing when cancelled.
  virtual std::optional<TncChoice> AskTnc(QWidget* parent, const TncChoice& last) = 0;
  // Empty when cancelled.
  virtual QString ChooseFollowedLog(QWidget* parent) = 0;
  // Asked when `records` records are shown as a session begins: continue
  // them or start anew. Starting anew unless a dialog says otherwise.
  virtual SessionStart AskContinue(QWidget* /*parent*/, std::int64_t /*records*/) { return SessionStart::New; }
};

// A small host-and-port dialog and the toolkit's open-file dialog.
class QtLiveDialogs : public LiveDialogs {
 public:
  std::optional<TncChoice> AskTnc(QWidget* parent, const TncChoice& last) override;
  QString ChooseFollowedLog(QWidget* parent) override;
  SessionStart AskContinue(QWidget* parent, std::int64_t records) override;
};

}  // namespace corvane::ui
