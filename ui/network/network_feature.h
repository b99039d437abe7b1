// The window's network items in "File":
// - "Fetch from SatNOGS DB…": the telemetry API's pages into a JSON file on
//   a thread of its own, with a progress dialog whose Cancel keeps what was
//   fetched; the file is then opened like any log.
// - "Forward to SatNOGS DB": while on, a TNC session sends every frame that
//   becomes a record as a SiDS submission (the --forward output).
// - "Send to InfluxDB": while on, every Open and live session sends its
//   records to INFLUX_URL (the --influx output).
// Both toggles are remembered in the user's settings (not conf.ini) and
// take effect from the next Open or session. The outputs' outboxes keep
// sending after a run has ended, until the next run or the window's end;
// what is left waits on disk. Their messages go to the message log.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <ostream>

#include "common/run_outputs.h"
#include "network/message_lines.h"

class QProgressDialog;
class QWidget;

namespace corvane::ui {

class FetchRun;
class MessageBoxes;
class Navigator;
class WindowActivity;

class NetworkFeature : public QObject {
  Q_OBJECT

 public:
  struct Needs {
    QWidget& window;
    MessageBoxes& messages;
    Navigator& navigator;
    WindowActivity& activity;
    QString programFolder;  // conf.ini beside the program: the SatNOGS keys
    QString influxUrl;      // INFLUX_URL of conf.ini
    std::function<void(const QStringList& paths)> open;  // opens a fetched file
  };

  NetworkFeature(Needs needs, QObject* parent);
  ~NetworkFeature() override;

  void FetchFromSatnogsDb();
  bool Fetching() const { return fetch_ != nullptr; }

  bool Forwarding() const { return forward_; }
  // Turns forwarding on or off and remembers it; refuses to turn it on, with
  // a message, while conf.ini lacks a station key. Whether it is on now.
  bool SetForwarding(bool on);
  bool SendingToInflux() const { return influx_; }
  // The same for InfluxDB: refused without a usable INFLUX_URL and secrets.
  bool SetSendingToInflux(bool on);

  // The outputs for the next run; the previous run's are let go first.
  RunOutputs OutputsFor(RunKind kind);

 signals:
  // A fetch has ended and its file, when it holds frames, is being opened.
  void FetchEnded();

 private:
  void ShowFetchProgress();
  void OnFetchProgress();
  void OnFetchFinished(quint64 pages, quint64 frames, quint64 skipped, const QString& error);
  void Refuse(const QString& item, const QString& why);
  void TellOutputLine(const QString& line);

  Needs needs_;
  bool forward_ = false;
  bool influx_ = false;
  std::unique_ptr<FetchRun> fetch_;
  QString fetchFile_;
  QString fetchWhat_;  // "25544 from https://db.satnogs.org"
  QProgressDialog* progress_ = nullptr;
  MessageLines lines_;
  std::ostream discarded_{nullptr};
  OutputContext context_;
  RunOutputs held_;  // the latest run's, sending what waits
};

}  // namespace corvane::ui
