/*
 * Builds chart series on a worker thread so the window thread never waits for them. Request parks
 * one Order under mutex_ and wakes Run. Run takes that Order, builds a ChartSeries and publishes
 * it through job_. The job's ProgressAvailable is forwarded as Ready, and TakeReady then hands the
 * result over once. The destructor sets stopping_ and wakes the loop before stopping the job.
 */
#include "chart/chart_preparer.h"

#include <new>
#include <utility>

namespace corvane::ui {

ChartPreparer::ChartPreparer(QObject* parent) : QObject(parent) {
  connect(&job_, &BackgroundJob::ProgressAvailable, this, &ChartPreparer::Ready);
  job_.Start([this] { Run(); });
}

ChartPreparer::~ChartPreparer() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  job_.Stop();
}

void ChartPreparer::Request(std::shared_ptr<const Records> records, std::int64_t count, int channel, bool bars) {
  {
    const std::lock_guard lock(mutex_);
    // This overwrites any order that Run has not yet taken, so only the newest request is built.
    waiting_ = Order{std::move(records), count, channel, bars};
  }
  wake_.notify_all();
}

bool ChartPreparer::Busy() const {
  const std::lock_guard lock(mutex_);
  return waiting_.has_value() || working_;
}

std::optional<ChartPreparer::Prepared> ChartPreparer::TakeReady() {
  return job_.TakeProgress([this] { return std::exchange(ready_, std::nullopt); });
}

void ChartPreparer::Run() {
  for (;;) {
    Order order;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || waiting_.has_value(); });
      if (stopping_) return;
      order = std::move(*waiting_);
      waiting_.reset();
      // This is set in the same locked step that empties waiting_, so Busy never reports idle
      // while an order is between the two.
      working_ = true;
    }
    try {
      auto series =
          std::make_shared<const ChartSeries>(MakeChartSeries(*order.records, order.count, order.channel, order.bars));
      job_.Publish([&] { ready_ = Prepared{std::move(order.records), std::move(series)}; });
    } catch (const std::bad_alloc&) {
      // No memory for the series: the chart keeps what it shows.
    }
    const std::lock_guard lock(mutex_);
    working_ = false;
  }
}

}  // namespace corvane::ui
