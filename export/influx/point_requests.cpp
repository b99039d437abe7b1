#include "influx/point_requests.h"

#include <algorithm>
#include <utility>

namespace corvane {

void PointRequests::Request::Clear() {
  records.Clear();
  sources.clear();
}

PointRequests::PointRequests(std::string_view measurement, std::size_t pointsPerRequest, Deliver deliver)
    : pointsPerRequest_(std::max<std::size_t>(pointsPerRequest, 1)),
      deliver_(std::move(deliver)),
      ownLines_(measurement),
      workersLines_(measurement),
      worker_([this] { Work(); }) {}

PointRequests::~PointRequests() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void PointRequests::Format(PointText& lines, const Request& request, std::string& text) {
  text.clear();
  std::size_t n = 0;
  request.records.ForEach(
      [&](const TelemetryRecord& record, std::int64_t ns) { lines.Append(text, record, request.sources[n++], ns); });
}

bool PointRequests::Add(const TelemetryRecord& record, std::string_view source) {
  const std::optional<std::int64_t> ns = times_.Next(record);
  if (!ns) return false;
  // The point's time is in hand: the copy leaves the time stamp out, so
  // records of one origin and pointing share one run and its texts.
  const RecordRun run{{}, &record.Origin(), record.Run().pointing};
  std::unique_lock lock(mutex_);
  if (filling_.records.Size() == 0) filling_.started = std::chrono::steady_clock::now();
  filling_.records.Add(TelemetryRecord(record.Frame(), run), *ns);
  filling_.sources.push_back(source);
  if (filling_.records.Size() >= pointsPerRequest_) HandOn(lock);
  return true;
}

// A full request goes to the second thread when it is free; otherwise this
// thread formats it while the other finishes the one before. So the second
// thread takes as much of the formatting as the decoding leaves it time for.
void PointRequests::HandOn(std::unique_lock<std::mutex>& lock) {
  if (!workerBusy_) {
    std::swap(filling_, workers_);
    workerBusy_ = true;
    changed_.notify_all();
    return;
  }
  FormatOwn(lock);
}

// Formats the request being filled on this thread and hands it on after the
// second thread's, which holds older points. Nothing is added meanwhile, so
// the second thread gets no newer request before this one is handed on.
void PointRequests::FormatOwn(std::unique_lock<std::mutex>& lock) {
  std::swap(filling_, own_);
  lock.unlock();
  Format(ownLines_, own_, ownText_);
  lock.lock();
  changed_.wait(lock, [this] { return !workerBusy_; });
  if (own_.records.Size() > 0) deliver_(ownText_);
  own_.Clear();
}

void PointRequests::EndIfOlderThan(std::chrono::steady_clock::duration age) {
  const std::lock_guard lock(mutex_);
  if (filling_.records.Size() == 0 || workerBusy_ || std::chrono::steady_clock::now() - filling_.started < age)
    return;
  std::swap(filling_, workers_);
  workerBusy_ = true;
  changed_.notify_all();
}

void PointRequests::Flush() {
  std::unique_lock lock(mutex_);
  FormatOwn(lock);
}

PointTally PointRequests::Tally() const {
  return {times_.Points(), times_.WithoutTime(), ownLines_.NonFiniteValues() + workersLines_.NonFiniteValues()};
}

// The second thread hands its request on itself, outside the lock: a slow
// taker (a synced write) holds up neither the adding thread nor the next
// request's formatting.
void PointRequests::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || workerBusy_; });
    if (stop_) return;
    lock.unlock();
    Format(workersLines_, workers_, workersText_);
    deliver_(workersText_);
    workers_.Clear();
    lock.lock();
    workerBusy_ = false;
    changed_.notify_all();
  }
}

}  // namespace corvane
