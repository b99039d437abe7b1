/*
 * Runs FetchTelemetry on the job's thread. Progress goes into mailbox_ through job_.Publish for
 * TakeProgress to read, and the end comes as Finished.
 */
#include "network/fetch_run.h"

namespace corvane::ui {

FetchRun::FetchRun(FetchRequest request, QObject* parent) : QObject(parent), request_(std::move(request)) {
  // The request points at the job's stop flag, which Cancel sets and the fetch reads.
  request_.stop = &job_.StopRequest();
  connect(&job_, &BackgroundJob::ProgressAvailable, this, &FetchRun::ProgressAvailable);
}

FetchRun::~FetchRun() { job_.Stop(); }

void FetchRun::Start() {
  job_.Start([this] { Run(); });
}

FetchProgress FetchRun::TakeProgress() {
  return job_.TakeProgress([this] { return mailbox_; });
}

void FetchRun::Run() {
  FetchHooks hooks;
  hooks.progress = [this](const FetchProgress& progress) { job_.Publish([&] { mailbox_ = progress; }); };
  hooks.notice = [this](const std::string& what) { emit Notice(QString::fromStdString(what)); };
  const FetchResult result = FetchTelemetry(request_, hooks);
  // A requested stop reports no error, whatever the fetch returned.
  const QString error = job_.StopRequested() ? QString() : QString::fromStdString(result.error);
  emit Finished(result.progress.pages, result.progress.frames, result.progress.skipped, error);
}

}  // namespace corvane::ui
