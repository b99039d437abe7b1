/*
 * Runs the work on one thread per Start and ends it by raising the stop flag and joining; Due
 * limits the worker's progress to the publish interval.
 */
#include "common/background_job.h"

namespace corvane::ui {

BackgroundJob::BackgroundJob(QObject* parent) : QObject(parent) {}

BackgroundJob::~BackgroundJob() { Stop(); }

// Assigning to a std::thread that is still joinable terminates the program, so Start needs no
// running thread.
void BackgroundJob::Start(std::function<void()> work) { thread_ = std::thread(std::move(work)); }

void BackgroundJob::Stop() {
  stop_.store(true);
  stop_.notify_all();  // a worker may be waiting on the request itself
  if (thread_.joinable()) thread_.join();
}

bool BackgroundJob::Due(bool force) {
  const auto now = std::chrono::steady_clock::now();
  if (!force && now - lastPublished_ < publishInterval_) return false;
  lastPublished_ = now;
  return true;
}

}  // namespace corvane::ui
