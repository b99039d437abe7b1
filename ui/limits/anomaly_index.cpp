/*
 * Keeps an ascending list of record numbers that have a value out of limits, scanning new ranges
 * of records on a BackgroundJob. Reset must come first to give the records and limits, and it
 * drops any running job and any results. Extend raises the target count and starts a job over
 * records checked_+1 to wanted_. The job scans in steps and publishes its finds into mailbox_
 * under the job's lock. OnProgress moves them into anomalies_, advances checked_ and starts
 * another job if the target has moved on. After and Before binary-search anomalies_.
 */
#include "limits/anomaly_index.h"

#include <algorithm>

#include "limit_scan.h"

namespace corvane::ui {

namespace {

// Records looked at between two looks at the clock and the stop request.
constexpr std::int64_t kStepRecords = 16384;

}  // namespace

AnomalyIndex::AnomalyIndex(QObject* parent) : QObject(parent) {}

AnomalyIndex::~AnomalyIndex() = default;

void AnomalyIndex::Reset(std::shared_ptr<const Records> records, std::shared_ptr<const LimitSet> limits) {
  // This must come before the mailbox is cleared, so that no job is left running that could still
  // publish into it.
  job_.reset();  // stops the job and waits for it
  mailbox_ = {};
  records_ = std::move(records);
  limits_ = std::move(limits);
  anomalies_.clear();
  checked_ = 0;
  wanted_ = 0;
}

void AnomalyIndex::Extend(std::int64_t count) {
  wanted_ = std::max(wanted_, count);
  // Only one job runs at a time. Its range is fixed when it starts, so a count raised meanwhile is
  // taken up by OnProgress when the job is done.
  if (!job_ && checked_ < wanted_) StartJob();
}

void AnomalyIndex::StartJob() {
  if (!records_ || !limits_) return;
  if (limits_->Empty()) {  // nothing can be out of limits
    // No job is started: every wanted record counts as checked at once.
    checked_ = wanted_;
    emit Updated();
    return;
  }
  job_ = std::make_unique<BackgroundJob>();
  connect(job_.get(), &BackgroundJob::ProgressAvailable, this, &AnomalyIndex::OnProgress);
  BackgroundJob& job = *job_;
  // The shared pointers are captured by value, so the data outlives any Reset, and first and last
  // fix the range. With checked_ 100 and wanted_ 40000, the steps are 101..16484, 16485..32868 and
  // 32869..40000.
  job.Start([this, &job, records = records_, limits = limits_, first = checked_ + 1, last = wanted_] {
    std::vector<std::int64_t> found;
    for (std::int64_t start = first; start <= last && !job.StopRequested(); start += kStepRecords) {
      const std::int64_t end = std::min(last, start + kStepRecords - 1);
      const std::vector<std::int64_t> step = FindAnomalousRecords(*records, *limits, start, end, &job.StopRequest());
      found.insert(found.end(), step.begin(), step.end());
      // A stopped job publishes nothing more.
      if (job.StopRequested()) return;
      const bool done = end == last;
      // Finds of steps that are not yet due stay in found and go out with a later publication.
      if (!job.Due(done)) continue;
      job.Publish([&] {
        mailbox_.found.insert(mailbox_.found.end(), found.begin(), found.end());
        mailbox_.checkedUpTo = end;
        mailbox_.done = done;
      });
      found.clear();
    }
  });
}

void AnomalyIndex::OnProgress() {
  if (!job_) return;
  const bool done = job_->TakeProgress([this] {
    anomalies_.insert(anomalies_.end(), mailbox_.found.begin(), mailbox_.found.end());
    mailbox_.found.clear();
    // A notification of a job stopped by Reset finds the mailbox empty.
    checked_ = std::max(checked_, mailbox_.checkedUpTo);
    return mailbox_.done;
  });
  if (done) {
    job_.reset();
    mailbox_ = {};
    // Catches up with any count raised by Extend while the job ran.
    if (checked_ < wanted_) StartJob();
  }
  emit Updated();
}

std::optional<std::int64_t> AnomalyIndex::After(std::int64_t n) const {
  // upper_bound excludes n itself. With anomalies {5, 9}, After(5) is 9 and Before(9) is 5.
  const auto at = std::upper_bound(anomalies_.begin(), anomalies_.end(), n);
  if (at == anomalies_.end()) return std::nullopt;
  return *at;
}

std::optional<std::int64_t> AnomalyIndex::Before(std::int64_t n) const {
  const auto at = std::lower_bound(anomalies_.begin(), anomalies_.end(), n);
  if (at == anomalies_.begin()) return std::nullopt;
  return *std::prev(at);
}

}  // namespace corvane::ui
