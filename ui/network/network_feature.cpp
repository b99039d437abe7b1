/*
 * Serves the window's network items. Forwarding to SatNOGS DB and sending to InfluxDB are switched
 * on only after their settings check out. The choice is stored in the user's window settings and
 * turned into export outputs by OutputsFor at the start of each run. The outputs' messages reach
 * the status line through lines_. A SatNOGS DB fetch goes from the dialog to a FetchRun whose
 * progress and end drive a modal progress dialog. When it ends, the file is opened unless a
 * decode, export or live session is going.
 */
#include "network/network_feature.h"

#include <QFileInfo>
#include <QProgressDialog>
#include <QSettings>

#include "common/local_path.h"
#include "common/message_boxes.h"
#include "common/user_settings.h"
#include "common/window_activity.h"
#include "influx/influx_target.h"
#include "network/fetch_dialog.h"
#include "network/fetch_run.h"
#include "satnogs/satnogs_settings.h"
#include "satnogs/satnogs_token.h"
#include "settings_file.h"
#include "window/navigator.h"

namespace corvane::ui {

namespace {

constexpr const char* kForwardKey = "network/forwardToSatnogsDb";
constexpr const char* kInfluxKey = "network/sendToInfluxDb";
constexpr const char* kFetchFileKey = "network/fetchFile";
constexpr const char* kProgram = "corvane";

QString Plural(quint64 count, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

}  // namespace

// lines_ is the outputs' message stream in context_; it delivers each complete line to
// TellOutputLine on this object's thread, whichever thread wrote it.
NetworkFeature::NetworkFeature(Needs needs, QObject* parent)
    : QObject(parent),
      needs_(std::move(needs)),
      lines_(*this, [this](const QString& line) { TellOutputLine(line); }),
      context_{discarded_, lines_, kProgram, '.', true, nullptr, {}, {}, true} {
  // Stored choices are taken as they are; the settings are checked only when an item is switched
  // on.
  const std::unique_ptr<QSettings> choices = UserWindowSettings();
  forward_ = choices->value(kForwardKey, false).toBool();
  influx_ = choices->value(kInfluxKey, false).toBool();
}

// The outputs' senders stop before the stream they tell on goes.
NetworkFeature::~NetworkFeature() { held_.clear(); }

// A refusal is shown twice: as an error on the status line and in a message box over the window.
void NetworkFeature::Refuse(const QString& item, const QString& why) {
  needs_.navigator.SetStatus(QStringLiteral("%1: %2").arg(item, why), StatusKind::Error);
  needs_.messages.ShowMessage(&needs_.window, item, why);
}

bool NetworkFeature::SetForwarding(bool on) {
  if (on) {
    // The same list of settings files is read for the check and named in the refusal message.
    const std::vector<std::string> paths = SettingsFilePaths(LocalPath(needs_.programFolder + "/"));
    const SatnogsSettings settings = ReadSatnogsSettings(paths);
    for (const std::string& problem : settings.problems)
      needs_.navigator.Log(QString::fromStdString(problem), StatusKind::Warning);
    if (const std::string key = MissingForwardingKey(settings); !key.empty()) {
      QStringList files;
      for (const std::string& path : paths) files << FromLocalPath(path);
      Refuse(QStringLiteral("Forward to SatNOGS DB"),
             QStringLiteral("%1 is not set: forwarding needs the station's call sign, latitude and longitude and "
                            "the spacecraft's NORAD ID. Add \"%1 = …\" to %2.")
                 .arg(QString::fromStdString(key), files.join(QStringLiteral(" or "))));
      on = false;
    }
  }
  // The stored value is what remains after the checks, so a refused switch is saved as off, and
  // the caller gets that state back.
  UserWindowSettings()->setValue(kForwardKey, on);
  forward_ = on;
  if (on)
    needs_.navigator.Log(QStringLiteral("Forward to SatNOGS DB: on from the next Connect to TNC"), StatusKind::Note);
  return on;
}

bool NetworkFeature::SetSendingToInflux(bool on) {
  if (on) {
    std::string error;
    // An empty URL and one that ResolveInfluxTarget cannot use both end in a refusal carrying the
    // reason.
    if (needs_.influxUrl.isEmpty())
      error = "INFLUX_URL is not set in conf.ini: give the server and database, e.g. "
              "INFLUX_URL = http://localhost:8086/db/qt7orb1";
    else if (!ResolveInfluxTarget(LocalPath(needs_.influxUrl), error))
      error = "INFLUX_URL: " + error;
    if (!error.empty()) {
      Refuse(QStringLiteral("Send to InfluxDB"), QString::fromStdString(error));
      on = false;
    }
  }
  UserWindowSettings()->setValue(kInfluxKey, on);
  influx_ = on;
  if (on)
    needs_.navigator.Log(QStringLiteral("Send to InfluxDB: %1 from the next Open or live session").arg(needs_.influxUrl),
                         StatusKind::Note);
  return on;
}

RunOutputs NetworkFeature::OutputsFor(RunKind kind) {
  held_.clear();  // what they hold waits on disk for the outboxes opened below
  RunOutputs outputs;
  const auto add = [&](std::string_view option, const std::string& value) {
    for (const OutputRow& row : OutputTable()) {
      if (row.option != option) continue;
      // Every table row whose option matches is made with the given value.
      std::shared_ptr<Output> output = row.make(OutputRequest{value, std::nullopt}, context_);
      if (output->Opened()) outputs.push_back(std::move(output));  // else it has told why
    }
  };
  if (influx_) add("--influx", LocalPath(needs_.influxUrl));
  // Forwarding joins only TNC runs; InfluxDB joins every kind of run.
  if (forward_ && kind == RunKind::Tnc) add("--forward", {});
  // held_ keeps a second reference to the outputs, cleared by the next OutputsFor or the
  // destructor.
  held_ = outputs;
  return outputs;
}

// "corvane: influx URL: 3 requests not sent yet, …" without the program's name.
void NetworkFeature::TellOutputLine(const QString& line) {
  const QString prefix = QStringLiteral("%1: ").arg(QLatin1String(kProgram));
  const QString text = line.startsWith(prefix) ? line.mid(prefix.size()) : line;
  // For example, once the "corvane: " prefix is stripped, a line saying it cannot connect shows as
  // an error and any other line as a warning.
  const bool failed = text.contains(QLatin1String("refused")) || text.contains(QLatin1String("cannot"));
  needs_.navigator.SetStatus(text, failed ? StatusKind::Error : StatusKind::Warning);
}

void NetworkFeature::FetchFromSatnogsDb() {
  // Only one fetch at a time: while fetch_ is set, the item does nothing.
  if (fetch_) return;
  const SatnogsSettings settings = ReadSatnogsSettings(SettingsFilePaths(LocalPath(needs_.programFolder + "/")));
  for (const std::string& problem : settings.problems)
    needs_.navigator.Log(QString::fromStdString(problem), StatusKind::Warning);
  // The NORAD ID comes from the settings and the file from the last fetch; the chosen file is
  // stored even if the token then fails.
  FetchDialog dialog(QString::fromStdString(settings.noradId), UserWindowSettings()->value(kFetchFileKey).toString(),
                     &needs_.window);
  if (dialog.exec() != QDialog::Accepted) return;
  const FetchChoice& choice = dialog.Choice();
  UserWindowSettings()->setValue(kFetchFileKey, choice.file);
  const SatnogsToken token = ReadSatnogsToken();
  if (!token.error.empty()) {
    Refuse(QStringLiteral("Fetch from SatNOGS DB"), QString::fromLocal8Bit(token.error));
    return;
  }
  FetchRequest request;
  request.baseUrl = settings.dbUrl;
  request.noradId = choice.noradId.toStdString();
  request.sinceMs = choice.sinceMs;
  request.untilMs = choice.untilMs;
  request.token = token.token;
  request.outPath = LocalPath(choice.file);
  fetchFile_ = choice.file;
  fetchWhat_ = QStringLiteral("%1 from %2").arg(choice.noradId, QString::fromStdString(settings.dbUrl));
  // The progress dialog exists before the FetchRun, and the signals are connected before Start, so
  // no progress or end is missed.
  ShowFetchProgress();
  fetch_ = std::make_unique<FetchRun>(std::move(request));
  connect(fetch_.get(), &FetchRun::ProgressAvailable, this, &NetworkFeature::OnFetchProgress);
  connect(fetch_.get(), &FetchRun::Notice, this,
          [this](const QString& text) { needs_.navigator.SetStatus("SatNOGS DB: " + text, StatusKind::Warning); });
  connect(fetch_.get(), &FetchRun::Finished, this, &NetworkFeature::OnFetchFinished);
  needs_.navigator.SetStatus(QStringLiteral("fetching %1 into %2").arg(fetchWhat_, fetchFile_), StatusKind::Progress);
  fetch_->Start();
}

// The progress dialog: pages and frames so far, and Cancel.
void NetworkFeature::ShowFetchProgress() {
  // A range of 0 to 0 shows a busy bar, and with autoClose and autoReset off the dialog stays
  // until OnFetchFinished closes it.
  progress_ = new QProgressDialog(QStringLiteral("Fetching %1…").arg(fetchWhat_), QStringLiteral("Cancel"), 0, 0,
                                  &needs_.window);
  progress_->setObjectName("FetchProgress");
  progress_->setWindowTitle(QStringLiteral("Fetch from SatNOGS DB"));
  progress_->setWindowModality(Qt::WindowModal);
  progress_->setMinimumDuration(0);
  progress_->setAutoClose(false);
  progress_->setAutoReset(false);
  progress_->setMinimumWidth(420);
  connect(progress_, &QProgressDialog::canceled, this, [this] {
    // Cancel only raises the stop flag; the dialog stays with the new label until Finished
    // arrives.
    if (!fetch_) return;
    fetch_->Cancel();
    progress_->setLabelText(QStringLiteral("Stopping; the pages fetched so far are kept…"));
  });
  progress_->show();
}

void NetworkFeature::OnFetchProgress() {
  // After a cancel the updates are dropped, so the stopping label stays.
  if (!fetch_ || !progress_ || fetch_->Cancelled()) return;
  const FetchProgress progress = fetch_->TakeProgress();
  progress_->setLabelText(QStringLiteral("Fetching %1:\n%2, %3 so far")
                              .arg(fetchWhat_, Plural(progress.pages, "page", "pages"),
                                   Plural(progress.frames, "frame", "frames")));
}

void NetworkFeature::OnFetchFinished(quint64 pages, quint64 frames, quint64 skipped, const QString& error) {
  // Moving fetch_ out clears it for the next fetch; ended is destroyed on return, and the FetchRun
  // destructor waits for its thread.
  const std::unique_ptr<FetchRun> ended = std::move(fetch_);
  if (progress_) {
    progress_->close();
    progress_->deleteLater();
    progress_ = nullptr;
  }
  const QString fetched = QStringLiteral("%1 in %2 into %3")
                              .arg(Plural(frames, "frame", "frames"), Plural(pages, "page", "pages"), fetchFile_) +
                          (skipped > 0 ? QStringLiteral(" (%1 held already)").arg(skipped) : QString());
  // An error wins over a cancel. Only a clean finish goes to the log as a note; the other two are
  // set on the status line as error or warning.
  if (!error.isEmpty())
    needs_.navigator.SetStatus(QStringLiteral("SatNOGS DB %1: %2").arg(fetchWhat_, error), StatusKind::Error);
  else if (ended->Cancelled())
    needs_.navigator.SetStatus(QStringLiteral("SatNOGS DB: fetch stopped; kept %1").arg(fetched), StatusKind::Warning);
  else
    needs_.navigator.Log(QStringLiteral("SatNOGS DB: fetched %1").arg(fetched), StatusKind::Note);
  const bool holdsFrames = QFileInfo(fetchFile_).size() > 0;
  // The file is opened when it holds anything and the error is empty (a cancel included) or frames
  // came before it. For example, an error after 40 frames still opens it, and an error with 0
  // frames does not.
  if (holdsFrames && (error.isEmpty() || frames > 0)) {
    // An Open would end a live session or wait for a decode: the user opens the file when it suits.
    if (needs_.activity.Busy() || needs_.activity.Live())
      needs_.navigator.SetStatus(
          QStringLiteral("%1 is not opened during a decode, an export or a live session; open it afterwards")
              .arg(fetchFile_),
          StatusKind::Warning);
    else
      needs_.open({fetchFile_});
  }
  // FetchEnded tells listeners the fetch is over, after any Open has been asked for.
  emit FetchEnded();
}

}  // namespace corvane::ui
