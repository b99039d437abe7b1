/*
 * Reads the limits files that LimitsFilePaths names for the program folder. It keeps the result as
 * a shared, read-only LimitSet, keeps the bad lines as text, and reads the files again when they
 * change on disk. The watcher's file and folder signals only restart the settle timer. When the
 * timer fires, OnSomethingChanged sets the watch again and compares each file's size and times
 * with the stamps taken at the last read, so a change to another file in the same folder reads
 * nothing. Reload always emits Reloaded. MakeEditFile writes the default text and then goes
 * through the same change check.
 */
#include "limits/limits_files.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "limits_file.h"
#include "common/local_path.h"
#include "output_file.h"

namespace corvane::ui {

namespace {

// Each watcher signal restarts the single-shot timer, so a burst of writes closer together than
// this is read once, 200 ms after the last one.
constexpr int kSettleMilliseconds = 200;

}  // namespace

LimitsFiles::LimitsFiles(const QString& programFolder, QObject* parent)
    : QObject(parent), programFolder_(programFolder), paths_(LimitsFilePaths(LocalPath(programFolder + "/"))) {
  settle_.setSingleShot(true);
  settle_.setInterval(kSettleMilliseconds);
  connect(&settle_, &QTimer::timeout, this, &LimitsFiles::OnSomethingChanged);
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { settle_.start(); });
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { settle_.start(); });
  // Reading in the constructor means Limits() is never null and the watch is in place from the
  // start; the Reloaded emitted here reaches no outside receiver yet.
  Reload();
}

void LimitsFiles::Reload() {
  const LimitsRead read = ReadLimitsFiles(paths_);
  // A new shared object replaces the old one rather than changing it, so anyone holding an earlier
  // Limits() pointer keeps the set they had.
  limits_ = std::make_shared<const LimitSet>(read.limits);
  problems_.clear();
  for (const LimitsProblem& problem : read.problems) problems_ << FromLocalPath(problem.Text());
  stamps_ = Stamps();
  Watch();
  emit Reloaded();
}

// A folder changes whenever any file in it does (conf.ini, a snapshot):
// only a change of the limits files themselves reads them again.
void LimitsFiles::OnSomethingChanged() {
  Watch();
  if (Stamps() != stamps_) Reload();
}

QStringList LimitsFiles::Stamps() const {
  QStringList stamps;
  for (const std::string& path : paths_) {
    const QFileInfo info(FromLocalPath(path));
    // A missing file gives an empty entry, so a file that appears or disappears differs from the
    // stored stamps just as one whose size or times changed.
    stamps << (info.exists() ? QStringLiteral("%1 %2 %3")
                                   .arg(info.size())
                                   .arg(info.lastModified().toMSecsSinceEpoch())
                                   .arg(info.metadataChangeTime().toMSecsSinceEpoch())
                             : QString());
  }
  return stamps;
}

// A file replaced by an editor leaves the watcher; it is added again here.
void LimitsFiles::Watch() {
  for (const std::string& path : paths_) {
    const QFileInfo info(FromLocalPath(path));
    if (info.exists() && !watcher_.files().contains(info.filePath())) watcher_.addPath(info.filePath());
    const QString folder = info.absolutePath();
    // The folder is watched even while the file is absent, so a limits file created there later is
    // still noticed.
    if (QFileInfo(folder).isDir() && !watcher_.directories().contains(folder)) watcher_.addPath(folder);
  }
}

QString LimitsFiles::EditPath() const {
  // paths_[0] is taken as the program's file and paths_[1], when present, as the user's. For
  // example, with no user file and a read-only program folder, the user's path is returned.
  const QString user = paths_.size() > 1 ? FromLocalPath(paths_[1]) : QString();
  const QString program = FromLocalPath(paths_[0]);
  if (!user.isEmpty() && QFileInfo::exists(user)) return user;
  const QFileInfo beside(program);
  const bool writable = beside.exists() ? beside.isWritable() : QFileInfo(programFolder_).isWritable();
  return writable || user.isEmpty() ? program : user;
}

QString LimitsFiles::MakeEditFile(QString& error) {
  const QString path = EditPath();
  if (QFileInfo::exists(path)) return path;
  QDir().mkpath(QFileInfo(path).absolutePath());
  const std::string text = DefaultLimitsText();
  const WriteResult written = WriteFileAtomically(LocalPath(path), [&text](std::ostream& out) { out << text; });
  if (!written.ok) {
    error = FromLocalPath(written.error);
    return {};
  }
  // The new file's stamp is no longer empty, so this reloads at once and Limits() already holds
  // the defaults when the path is returned.
  OnSomethingChanged();
  return path;
}

}  // namespace corvane::ui
