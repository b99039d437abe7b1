// Prepares the chart of a growing store on a thread of its own, so that a
// live session's chart of hundreds of thousands of records never holds up
// the window: the window asks, goes on answering, and draws what is ready.
#pragma once

#include <QObject>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "common/background_job.h"
#include "chart/chart_series.h"
#include "records.h"

namespace corvane::ui {

class ChartPreparer : public QObject {
  Q_OBJECT

 public:
  struct Prepared {
    std::shared_ptr<const Records> records;  // the store the series was made from
    std::shared_ptr<const ChartSeries> series;
  };

  explicit ChartPreparer(QObject* parent = nullptr);
  ~ChartPreparer() override;  // waits for a series being made

  // Asks for the chart of `channel` over records 1..count (all below the
  // store's RecordCount()). A request not yet begun is replaced.
  void Request(std::shared_ptr<const Records> records, std::int64_t count, int channel, bool bars);
  // Window thread: a request is waiting or being worked on.
  bool Busy() const;
  // Window thread: the latest series made, once; empty when none is new.
  std::optional<Prepared> TakeReady();

 signals:
  void Ready();

 private:
  struct Order {
    std::shared_ptr<const Records> records;
    std::int64_t count = 0;
    int channel = 0;
    bool bars = true;
  };
  void Run();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Order> waiting_;
  bool working_ = false;
  bool stopping_ = false;
  std::optional<Prepared> ready_;  // guarded by the job's mailbox
  BackgroundJob job_;
};

}  // namespace corvane::ui
