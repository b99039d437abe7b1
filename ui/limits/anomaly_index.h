// The records of an Open with a value out of limits, found on a background
// job and extended as records arrive, so that a jump to the next or the
// previous one is a look-up however many records there are.
#pragma once

#include <QObject>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "common/background_job.h"
#include "channel_limits.h"
#include "records.h"

namespace corvane::ui {

class AnomalyIndex : public QObject {
  Q_OBJECT

 public:
  explicit AnomalyIndex(QObject* parent = nullptr);
  ~AnomalyIndex() override;

  // Starts afresh for other records or other limits.
  void Reset(std::shared_ptr<const Records> records, std::shared_ptr<const LimitSet> limits);
  // The records hold `count` records now: those not yet looked at are, on
  // the job.
  void Extend(std::int64_t count);
  // Records 1..Checked() are looked at; their anomalies are known.
  std::int64_t Checked() const { return checked_; }
  const std::shared_ptr<const Records>& IndexedRecords() const { return records_; }

  // The first record with an anomaly after n, the last before n, among the
  // records looked at.
  std::optional<std::int64_t> After(std::int64_t n) const;
  std::optional<std::int64_t> Before(std::int64_t n) const;
  const std::vector<std::int64_t>& Anomalies() const { return anomalies_; }

 signals:
  // More records have been looked at.
  void Updated();

 private:
  struct Mailbox {
    std::vector<std::int64_t> found;
    std::int64_t checkedUpTo = 0;
    bool done = false;
  };
  void StartJob();
  void OnProgress();

  std::shared_ptr<const Records> records_;
  std::shared_ptr<const LimitSet> limits_;
  std::vector<std::int64_t> anomalies_;
  std::int64_t checked_ = 0;
  std::int64_t wanted_ = 0;  // the record count the index is to reach
  std::unique_ptr<BackgroundJob> job_;
  Mailbox mailbox_;  // the job's lock guards it
};

}  // namespace corvane::ui
