#include "csv_export_run.h"

#include <exception>

#include "csv_export.h"
#include "local_path.h"
#include "output_file.h"

namespace corvane::ui {

namespace {

// As often as a decode's progress: smooth, and nothing to the window's queue.
constexpr auto kPublishInterval = std::chrono::milliseconds(40);

// Thrown out of the writer when the export is stopped, so the half-written
// temporary file is removed.
struct Abandoned {};

}  // namespace

CsvExportRun::CsvExportRun(std::shared_ptr<const Records> records, std::int64_t recordCount, QString path,
                           char decimalSeparator, Step step, QObject* parent)
    : QObject(parent),
      records_(std::move(records)),
      recordCount_(recordCount),
      path_(std::move(path)),
      localPath_(LocalPath(path_)),
      decimalSeparator_(decimalSeparator),
      step_(std::move(step)) {}

CsvExportRun::~CsvExportRun() { Stop(); }

void CsvExportRun::Start() { thread_ = std::thread([this] { Run(); }); }

void CsvExportRun::Stop() {
  stop_.store(true);
  stop_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void CsvExportRun::Run() {
  WriteResult result;
  try {
    result = WriteFileAtomically(localPath_, [this](std::ostream& out) {
      WriteCsv(out, *records_, decimalSeparator_, recordCount_,
               [this](std::int64_t done, std::int64_t total) { OnStep(done, total); });
    });
  } catch (const Abandoned&) {
    return;
  } catch (const std::exception& error) {  // no memory left for a block of lines
    result = {false, error.what()};
  }
  if (stop_.load()) return;
  emit Finished(result.ok, QString::fromLocal8Bit(result.error));
}

void CsvExportRun::OnStep(std::int64_t done, std::int64_t total) {
  const auto now = std::chrono::steady_clock::now();
  if (now - lastPublished_ >= kPublishInterval) {
    lastPublished_ = now;
    percent_.store(total > 0 ? static_cast<int>(done * 100 / total) : 100);
    if (!notificationPending_.exchange(true)) emit ProgressAvailable();
  }
  if (step_) step_(stop_);
  if (stop_.load()) throw Abandoned{};
}

int CsvExportRun::TakePercent() {
  notificationPending_.store(false);
  return percent_.load();
}

}  // namespace corvane::ui
