// Long work of the window (a decode, a CSV export) on a thread of its own, so
// the window keeps repainting and answering.
//
// The job owns the thread and the stop request, and hands progress to the
// window through one mailbox: the worker posts a notification only when the
// window has taken the previous one and some time has passed, so fast work
// never floods the window's event queue. What the mailbox holds is the
// owner's; the job only guards it.
#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace corvane::ui {

class BackgroundJob : public QObject {
  Q_OBJECT

 public:
  // Often enough for a smooth percentage, rarely enough to cost the window nothing.
  static constexpr auto kPublishInterval = std::chrono::milliseconds(40);

  explicit BackgroundJob(QObject* parent = nullptr);
  ~BackgroundJob() override;  // stops the work and waits for its thread

  void Start(std::function<void()> work);
  // Asks the work to stop and waits until its thread has ended.
  void Stop();
  bool StopRequested() const { return stop_.load(std::memory_order_relaxed); }
  // The stop request itself, for a decoder that listens to it.
  std::atomic<bool>& StopRequest() { return stop_; }

  // Before Start: progress is due at most this often.
  void SetPublishInterval(std::chrono::milliseconds interval) { publishInterval_ = interval; }
  // Worker thread: whether progress is due again (always when `force`).
  bool Due(bool force = false);
  // Worker thread: `store` fills the mailbox under the job's lock, and the
  // window is notified unless a notification is still pending. Gives whether
  // to go on.
  template <class Store>
  bool Publish(Store&& store) {
    {
      const std::lock_guard lock(mailboxMutex_);
      store();
    }
    if (!notificationPending_.exchange(true)) emit ProgressAvailable();
    return !StopRequested();
  }
  // Window thread: `take` reads the mailbox under the lock; the next
  // progress will be notified again.
  template <class Take>
  auto TakeProgress(Take&& take) {
    const std::lock_guard lock(mailboxMutex_);
    notificationPending_.store(false);
    return take();
  }

 signals:
  void ProgressAvailable();

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mailboxMutex_;
  std::atomic<bool> notificationPending_{false};
  std::chrono::steady_clock::duration publishInterval_ = kPublishInterval;
  std::chrono::steady_clock::time_point lastPublished_;  // the worker's only
};

}  // namespace corvane::ui
