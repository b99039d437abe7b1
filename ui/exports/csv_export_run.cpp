/*
 * Runs one export as a background job. Start hands Run to the job; Run writes through a stoppable
 * temporary file with the chosen writer, which calls OnStep at each progress step. OnStep
 * publishes a percentage when the job says one is due, shows the stop flag to the step hook, and
 * answers whether to go on. Finished is emitted only for an export that was neither abandoned nor
 * asked to stop.
 */
#include "exports/csv_export_run.h"

#include <exception>

#include "common/local_path.h"
#include "output_file.h"

namespace corvane::ui {

CsvExportRun::CsvExportRun(std::shared_ptr<const Records> records, std::int64_t recordCount, QString path,
                           Writer write, Step step, QObject* parent)
    : QObject(parent),
      records_(std::move(records)),
      recordCount_(recordCount),
      path_(std::move(path)),
      localPath_(LocalPath(path_)),
      write_(std::move(write)),
      step_(std::move(step)) {
  connect(&job_, &BackgroundJob::ProgressAvailable, this, &CsvExportRun::ProgressAvailable);
}

CsvExportRun::~CsvExportRun() { Stop(); }

void CsvExportRun::Start() {
  job_.Start([this] { Run(); });
}

void CsvExportRun::Stop() { job_.Stop(); }

void CsvExportRun::Run() {
  WriteResult result;
  try {
    result = WriteStoppableFile(localPath_, [this](std::ostream& out) {
      return write_(out, *records_, recordCount_,
                    [this](std::int64_t done, std::int64_t total) { return OnStep(done, total); });
    });
  } catch (const std::exception& error) {  // no memory left for a block of lines
    result = {false, error.what()};
  }
  if (result.abandoned || job_.StopRequested()) return;
  emit Finished(result.ok, QString::fromLocal8Bit(result.error));
}

bool CsvExportRun::OnStep(std::int64_t done, std::int64_t total) {
  // Example: 250 done of 1000 gives 25; a total of zero reports 100 rather than dividing by it.
  if (job_.Due()) job_.Publish([&] { percent_ = total > 0 ? static_cast<int>(done * 100 / total) : 100; });
  if (step_) step_(job_.StopRequest());
  return !job_.StopRequested();
}

int CsvExportRun::TakePercent() {
  return job_.TakeProgress([this] { return percent_; });
}

}  // namespace corvane::ui
