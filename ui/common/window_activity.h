// What long work the window has under way: an Open's decode, a CSV export,
// a live session. Commands that would disturb a decode or an export wait for
// its end; the window greys them out whenever this changes.
#pragma once

#include <QObject>

namespace corvane::ui {

class WindowActivity : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  bool Decoding() const { return decoding_; }
  bool Exporting() const { return exporting_; }
  bool Live() const { return live_; }
  bool Busy() const { return decoding_ || exporting_; }

  void SetDecoding(bool on) { Set(decoding_, on); }
  void SetExporting(bool on) { Set(exporting_, on); }
  void SetLive(bool on) { Set(live_, on); }

 signals:
  void Changed();

 private:
  void Set(bool& flag, bool on) {
    flag = on;
    emit Changed();
  }

  bool decoding_ = false;
  bool exporting_ = false;
  bool live_ = false;
};

}  // namespace corvane::ui
