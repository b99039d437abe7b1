// A durable outbox: text items are appended to a file before they are sent
// and marked done only once the peer has taken them, so that neither a peer
// that is down nor a crash loses one. Sender threads hand the items to the
// peer in order, each thread one at a time, waiting longer after each
// failure (1 s doubling up to 5 min). With more than one request in flight
// an item the peer took early waits, still counted in flight, for the ones
// before it: the done mark only ever moves past a run of items all taken
// (or set aside). A restart resumes at the first item not marked done; a
// crash repeats at most as many items as may be in flight. Items the peer
// refuses for good are set aside with its answer and not tried again.
//
// The outbox holds the items in flight in memory, whatever the backlog: the
// rest wait on disk. It knows nothing of what the items say or of the peer:
// the caller hands it the function that delivers one item, which is called
// from as many threads at once as requests may be in flight.
//
// In its folder: "items" (the items, each "<length>\n<bytes>\n"), "done"
// (the offset of the first item not yet done, replaced atomically) and
// "rejected" (the items set aside, each after a line "# <peer's answer>").
// Once every item is done the items file is emptied again.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace corvane {

// What became of one attempt to deliver an item.
enum class Delivery {
  Accepted,  // the peer took it: done
  Retry,     // the peer is down or busy: tried again later
  Refused,   // the peer will never take it: set aside
};

struct DeliveryAnswer {
  Delivery verdict = Delivery::Retry;
  std::string answer;  // the peer's words or the system's reason, for messages
};

// Hands one item to the peer; `stop` turns true when the outbox closes and a
// long attempt should give up (answering Retry).
using DeliverItem = std::function<DeliveryAnswer(std::string_view item, const std::atomic<bool>& stop)>;

struct OutboxTimes {
  std::chrono::milliseconds firstWait{1000};    // after the first failure
  std::chrono::milliseconds longestWait{300000};  // the doubling stops here
};

// What the outbox has done so far, for progress lines and messages.
struct OutboxStatus {
  std::uint64_t waitingItems = 0;  // appended or left by an earlier run, not yet done
  std::uint64_t delivered = 0;
  std::uint64_t refused = 0;
  std::string lastFailure;  // the latest Retry's answer, empty once an item went through
  std::string firstRefusal;  // the answer to the first item set aside
};

class Outbox {
 public:
  // Opens the outbox in `folder` (made when missing) and starts sending what
  // an earlier run left, with up to `inFlight` requests at once (1: strictly
  // one after the other). Error() tells why when it cannot.
  Outbox(std::string folder, DeliverItem deliver, OutboxTimes times = {}, unsigned inFlight = 1);
  // Stops the sender without waiting for the peer; what is not done stays
  // on disk for the next run.
  ~Outbox();
  Outbox(const Outbox&) = delete;
  Outbox& operator=(const Outbox&) = delete;

  // Empty when the outbox works; else the file and the system's reason.
  std::string Error() const;
  const std::string& Folder() const { return folder_; }
  std::string RejectedPath() const { return folder_ + "/rejected"; }

  // Writes the item to disk (synced) and wakes the sender; false after a
  // failure told by Error().
  bool Append(std::string_view item);

  OutboxStatus Status() const;

  // Waits until every item is done (true), or until the peer has taken no
  // item for `patience` (false). `tick` hears the status now and then.
  bool WaitUntilDone(std::chrono::milliseconds patience, const std::function<void(const OutboxStatus&)>& tick = {});

 private:
  // An item handed to a sender thread, from `offset` up to `next`; it stays
  // in the window until it and every item before it are answered.
  struct InFlight {
    std::uint64_t offset = 0;
    std::uint64_t next = 0;
    bool answered = false;
    DeliveryAnswer answer;
  };

  bool Open();
  bool RecoverItems();
  void Send();
  // Takes the next item no thread has, when the window has room; false and
  // nothing taken when there is none (mutex held).
  bool Claim(std::uint64_t& offset, std::uint64_t& next);
  // Delivers one item until the peer takes or refuses it; false when the
  // outbox stops or fails first.
  bool Deliver(std::uint64_t offset, std::string& item, DeliveryAnswer& answer, std::unique_lock<std::mutex>& lock);
  // Records the answer and moves the done mark past the answered items at
  // the front of the window (mutex held); false after a failure.
  bool Finish(std::uint64_t offset, const DeliveryAnswer& answer);
  bool ReadHeader(std::uint64_t offset, std::uint64_t& start, std::uint64_t& next) const;
  bool ReadItem(std::uint64_t offset, std::string& item, std::uint64_t& next) const;
  bool MarkDone(std::uint64_t offset);
  // 0, or the system's error number.
  int SetAside(std::string_view item, const std::string& answer) const;
  bool EmptyWhenAllDone();
  void Fail(const std::string& what, int error);

  std::string folder_;
  DeliverItem deliver_;
  OutboxTimes times_;
  unsigned inFlight_;
  int itemsFd_ = -1;
  mutable std::mutex mutex_;
  mutable std::mutex setAsideMutex_;  // one rejected item written at a time
  std::condition_variable wake_;  // a new item, room in the window, a stop
  std::condition_variable progressed_;  // an item done, a failure
  std::uint64_t doneOffset_ = 0;   // items below are done
  std::uint64_t claimOffset_ = 0;  // items below are done or in the window
  std::uint64_t endOffset_ = 0;    // the items file's size
  std::deque<InFlight> window_;    // in order, from doneOffset_ to claimOffset_
  OutboxStatus status_;
  std::chrono::steady_clock::time_point lastProgress_;
  std::string error_;
  std::atomic<bool> stop_{false};
  std::vector<std::thread> senders_;
};

}  // namespace corvane
