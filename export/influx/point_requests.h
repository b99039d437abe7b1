// Records as requests of line protocol, formatted on two threads. The
// caller's thread gives each record its point's time (which depends on the
// records before it) and copies the record out; a full request goes to a
// second thread when that one is free, else the caller's thread formats it
// while the other finishes. Requests are handed on in the order of their
// records, with the same text and the same points in each as one thread
// would give them. A record is copied as its frame: its values are decoded
// from it again, as the decoder decoded them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "influx/line_protocol.h"
#include "parallel_lines.h"

namespace corvane {

class PointRequests {
 public:
  // Takes each request's text, in order, on either thread, one at a time.
  using Deliver = std::function<void(std::string_view request)>;
  PointRequests(std::string_view measurement, std::size_t pointsPerRequest, Deliver deliver);
  ~PointRequests();
  PointRequests(const PointRequests&) = delete;
  PointRequests& operator=(const PointRequests&) = delete;

  // The record's point joins the request being filled; false for a record
  // without a time stamp, which makes none. `source` ("log", "tnc" or
  // "satnogs") must outlive this object. One thread adds every record.
  bool Add(const TelemetryRecord& record, std::string_view source);
  // Ends the request being filled if its first point came `age` ago or
  // more, and the second thread is free to format it; from any thread.
  void EndIfOlderThan(std::chrono::steady_clock::duration age);
  // Formats and hands on every point added; the thread that adds. Points
  // added and not flushed are dropped with this object.
  void Flush();
  // After Flush, on the thread that adds.
  PointTally Tally() const;

 private:
  struct Request {
    RecordBatch records;  // each record's number is its point's time in ns
    std::vector<std::string_view> sources;
    std::chrono::steady_clock::time_point started;
    void Clear();
  };
  static void Format(PointText& lines, const Request& request, std::string& text);
  void HandOn(std::unique_lock<std::mutex>& lock);
  void FormatOwn(std::unique_lock<std::mutex>& lock);
  void Work();

  std::size_t pointsPerRequest_;
  Deliver deliver_;
  PointTimes times_;     // the adding thread's
  PointText ownLines_;   // the adding thread's
  Request own_;
  std::string ownText_;
  // Shared with the second thread and with EndIfOlderThan's caller.
  std::mutex mutex_;
  std::condition_variable changed_;
  Request filling_;
  Request workers_;
  bool workerBusy_ = false;  // given a request, not yet handed on
  bool stop_ = false;
  PointText workersLines_;  // the second thread's
  std::string workersText_;
  std::thread worker_;
};

}  // namespace corvane
