/*
 * Tests an Outbox that keeps appended items in files in its folder and hands them, in order, to a
 * DeliverItem callback on another thread. A Retry answer is tried again after growing waits, a
 * Refused item is set aside with its reason in the rejected file, and progress is written so that
 * a new run on the same folder resumes where the last one stopped. Fake peers record what they
 * were handed under a mutex. Each test gets its own folder, named from the pid and the test name,
 * cleared before and after. The tests cover restarts after a kill, a torn tail, a second run on a
 * busy folder and two items in flight.
 */
#include "outbox/outbox.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace corvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Short waits keep retries within the tests' 100 ms to 5 s windows.
constexpr OutboxTimes kShortWaits{5ms, 20ms};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The items a fake peer was handed, in order.
class FakePeer {
 public:
  // The returned callable runs on the outbox's thread, so each item is recorded under the mutex.
  // Any answer other than Refused carries "peer down" as its text, and the stop flag is ignored.
  DeliverItem Deliver(std::function<Delivery(const std::string&)> verdict) {
    return [this, verdict](std::string_view item, const std::atomic<bool>&) {
      const std::lock_guard lock(mutex_);
      tried_.emplace_back(item);
      const Delivery answer = verdict(std::string(item));
      return DeliveryAnswer{answer, answer == Delivery::Refused ? "HTTP 400: unable to parse" : "peer down"};
    };
  }
  std::vector<std::string> Tried() {
    const std::lock_guard lock(mutex_);
    return tried_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> tried_;
};

class OutboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name keeps tests of one process apart, and the first remove_all clears what an
    // earlier process with the same pid left.
    dir_ = fs::temp_directory_path() / ("corvane_outbox_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Folder() const { return (dir_ / "outbox").string(); }

  fs::path dir_;
};

std::vector<std::string> Items(int first, int last) {
  std::vector<std::string> items;
  // Each item holds a newline, so items must come back whole and not be split into lines.
  for (int i = first; i <= last; ++i) items.push_back("item " + std::to_string(i) + "\nline two");
  return items;
}

TEST_F(OutboxTest, PeerDownThenUpGetsEveryItemOnceInOrder) {
  FakePeer peer;
  std::atomic<bool> up{false};
  Outbox outbox(Folder(), peer.Deliver([&](const std::string&) { return up ? Delivery::Accepted : Delivery::Retry; }),
                kShortWaits);
  ASSERT_EQ(outbox.Error(), "");
  for (const std::string& item : Items(1, 5)) ASSERT_TRUE(outbox.Append(item));

  // In 100 ms of Retry answers, between 3 and 30 tries bounds how fast the waits may grow: with
  // fixed 5 ms waits there would be about 20, and no growth at all would allow far more.
  EXPECT_FALSE(outbox.WaitUntilDone(100ms));
  EXPECT_EQ(outbox.Status().waitingItems, 5u);
  EXPECT_EQ(outbox.Status().lastFailure, "peer down");
  EXPECT_GE(peer.Tried().size(), 3u);
  EXPECT_LE(peer.Tried().size(), 30u) << "the waits between tries should grow";

  up = true;
  ASSERT_TRUE(outbox.WaitUntilDone(5s));
  // Every failed try was of the first item; then each went through once, in order.
  std::vector<std::string> tried = peer.Tried();
  ASSERT_GE(tried.size(), 5u);
  const std::vector<std::string> last(tried.end() - 5, tried.end());
  EXPECT_EQ(last, Items(1, 5));
  tried.resize(tried.size() - 5);
  // While item 1 keeps failing, no later item is tried.
  for (const std::string& failed : tried) EXPECT_EQ(failed, Items(1, 1).front());
  EXPECT_EQ(outbox.Status().delivered, 5u);
  // All done: the file starts over rather than growing.
  EXPECT_EQ(fs::file_size(dir_ / "outbox" / "items"), 0u);
}

TEST_F(OutboxTest, RefusedItemIsSetAsideAndTheRestGoOn) {
  FakePeer peer;
  Outbox outbox(Folder(), peer.Deliver([](const std::string& item) {
                  return item.starts_with("item 2\n") ? Delivery::Refused : Delivery::Accepted;
                }),
                kShortWaits);
  for (const std::string& item : Items(1, 4)) ASSERT_TRUE(outbox.Append(item));
  ASSERT_TRUE(outbox.WaitUntilDone(5s));
  EXPECT_EQ(peer.Tried(), Items(1, 4)) << "the refused item is tried once";
  EXPECT_EQ(outbox.Status().delivered, 3u);
  EXPECT_EQ(outbox.Status().refused, 1u);
  EXPECT_EQ(outbox.Status().firstRefusal, "HTTP 400: unable to parse");
  // The rejected file holds a "# reason" line, then the item, then a newline.
  EXPECT_EQ(ReadAll(outbox.RejectedPath()), "# HTTP 400: unable to parse\nitem 2\nline two\n");
}

// A run killed while the peer holds an item: the next run starts at that
// item, so it alone may reach the peer twice.
TEST_F(OutboxTest, RunKilledMidDrainResumesWithNothingLost) {
  const fs::path received = dir_ / "received";
  fs::create_directories(dir_);
  // Each delivery is appended and flushed at once so the log survives the SIGKILL.
  const auto logDelivery = [&](std::string_view item) {
    std::ofstream(received, std::ios::app) << item.substr(0, item.find('\n')) << '\n' << std::flush;
  };
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::atomic<bool> appended{false};
    Outbox outbox(Folder(),
                  [&](std::string_view item, const std::atomic<bool>&) {
                    while (!appended) std::this_thread::sleep_for(1ms);
                    logDelivery(item);
                    // Item 4 is logged, then the process dies before the outbox learns it was
                    // taken; _exit(3) is reached only if no kill came.
                    if (item.starts_with("item 4\n")) ::raise(SIGKILL);  // taken, not yet marked done
                    return DeliveryAnswer{Delivery::Accepted, ""};
                  },
                  kShortWaits);
    for (const std::string& item : Items(1, 8)) outbox.Append(item);
    appended = true;
    std::this_thread::sleep_for(10s);
    ::_exit(3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child should have been killed, not exit " << WEXITSTATUS(status);

  // Nothing is delivered until the count left was read.
  std::atomic<bool> counted{false};
  Outbox restarted(Folder(),
                   [&](std::string_view item, const std::atomic<bool>&) {
                     while (!counted) std::this_thread::sleep_for(1ms);
                     logDelivery(item);
                     return DeliveryAnswer{Delivery::Accepted, ""};
                   },
                   kShortWaits);
  // Items 1 to 3 were marked done before the kill, so 5 remain: items 4 to 8. Deliveries wait on
  // `counted` so this count is read before any of them is taken.
  EXPECT_EQ(restarted.Status().waitingItems, 5u);
  counted = true;
  ASSERT_TRUE(restarted.WaitUntilDone(5s));
  EXPECT_EQ(ReadAll(received), "item 1\nitem 2\nitem 3\nitem 4\nitem 4\nitem 5\nitem 6\nitem 7\nitem 8\n");
}

TEST_F(OutboxTest, TornItemAtTheEndIsDroppedAndASecondRunIsRefused) {
  {
    Outbox stopped(Folder(), [](std::string_view, const std::atomic<bool>&) { return DeliveryAnswer{}; }, kShortWaits);
    ASSERT_TRUE(stopped.Append("whole"));
    // The first outbox still holds the folder, so the second reports it busy and refuses appends.
    Outbox second(Folder(), [](std::string_view, const std::atomic<bool>&) { return DeliveryAnswer{}; });
    EXPECT_NE(second.Error().find("in use by another run"), std::string::npos) << second.Error();
    EXPECT_FALSE(second.Append("lost"));
  }
  // A partial item is appended at the end of the items file; the next run must drop it, so the
  // peer sees only "whole" and "after".
  std::ofstream(dir_ / "outbox" / "items", std::ios::app) << "40\ncut off by a crash";
  FakePeer peer;
  Outbox outbox(Folder(), peer.Deliver([](const std::string&) { return Delivery::Accepted; }), kShortWaits);
  ASSERT_TRUE(outbox.Append("after"));
  ASSERT_TRUE(outbox.WaitUntilDone(5s));
  EXPECT_EQ(peer.Tried(), (std::vector<std::string>{"whole", "after"}));
}

// A peer that holds item 1 until Release() and takes every other item at
// once, so that with two in flight item 2 is taken while item 1 is not.
class HoldingPeer {
 public:
  DeliverItem Deliver() {
    // Each try records the item's first line and wakes waiters. Item 1 waits for Release, but a
    // set stop flag ends the wait with Retry "closed", so closing the outbox does not hang.
    return [this](std::string_view item, const std::atomic<bool>& stop) {
      std::unique_lock lock(mutex_);
      tried_.emplace_back(item.substr(0, item.find('\n')));
      changed_.notify_all();
      if (!item.starts_with("item 1\n")) return DeliveryAnswer{Delivery::Accepted, "HTTP 204"};
      while (firstAnswers_.empty() && !stop) changed_.wait_for(lock, 1ms);
      if (firstAnswers_.empty()) return DeliveryAnswer{Delivery::Retry, "closed"};
      const Delivery verdict = firstAnswers_.front();
      if (firstAnswers_.size() > 1) firstAnswers_.erase(firstAnswers_.begin());
      return DeliveryAnswer{verdict, verdict == Delivery::Refused ? "HTTP 400: bad point" : "HTTP 503"};
    };
  }
  // Item 1's answers from now on, one a try; the last one stays.
  void Release(std::vector<Delivery> answers) {
    const std::lock_guard lock(mutex_);
    firstAnswers_ = std::move(answers);
    changed_.notify_all();
  }
  // Returns false if `count` tries are not reached within 5 s.
  bool WaitUntilTried(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 5s, [&] { return tried_.size() >= count; });
  }
  std::map<std::string, int> TriesOfEach() {
    const std::lock_guard lock(mutex_);
    std::map<std::string, int> tries;
    for (const std::string& item : tried_) ++tries[item];
    return tries;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> tried_;
  std::vector<Delivery> firstAnswers_;
};

// Item 2 taken while item 1 is still out: the done mark stays before item
// 1 and the window of two holds item 3 back.
void ExpectHeldBehindItemOne(HoldingPeer& peer, const Outbox& outbox, const fs::path& folder) {
  // The 50 ms give any wrongly sent item 3 time to show. With no done file, progress has not moved
  // past item 1, and taken item 2 still counts among the 4 waiting.
  ASSERT_TRUE(peer.WaitUntilTried(2));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(peer.TriesOfEach(), (std::map<std::string, int>{{"item 1", 1}, {"item 2", 1}}));
  EXPECT_FALSE(fs::exists(folder / "done")) << ReadAll(folder / "done");
  EXPECT_EQ(outbox.Status().waitingItems, 4u);
  EXPECT_EQ(outbox.Status().delivered, 0u);
}

TEST_F(OutboxTest, ItemTakenEarlyWaitsForTheOneBeforeIt) {
  struct Case {
    const char* name;
    std::vector<Delivery> firstItemAnswers;
    std::uint64_t delivered, refused;
    std::string rejected;
  };
  // "retried" tries item 1 twice, so all 4 are delivered; "refused" tries it once, so 3 are
  // delivered and item 1 goes to the rejected file.
  const std::vector<Case> cases = {
      {"retried, then taken", {Delivery::Retry, Delivery::Accepted}, 4, 0, ""},
      {"refused", {Delivery::Refused}, 3, 1, "# HTTP 400: bad point\nitem 1\nline two\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases use the same folder, so the first case's files are removed before the second
    // starts.
    fs::remove_all(dir_);
    HoldingPeer peer;
    // The fourth argument allows two items in flight at once.
    Outbox outbox(Folder(), peer.Deliver(), kShortWaits, 2);
    for (const std::string& item : Items(1, 4)) ASSERT_TRUE(outbox.Append(item));
    ExpectHeldBehindItemOne(peer, outbox, Folder());

    peer.Release(c.firstItemAnswers);
    ASSERT_TRUE(outbox.WaitUntilDone(5s));
    const int firstTries = static_cast<int>(c.firstItemAnswers.size());
    EXPECT_EQ(peer.TriesOfEach(),
              (std::map<std::string, int>{{"item 1", firstTries}, {"item 2", 1}, {"item 3", 1}, {"item 4", 1}}));
    EXPECT_EQ(outbox.Status().delivered, c.delivered);
    EXPECT_EQ(outbox.Status().refused, c.refused);
    EXPECT_EQ(ReadAll(outbox.RejectedPath()), c.rejected);
    EXPECT_EQ(fs::file_size(dir_ / "outbox" / "items"), 0u);
  }
}

// Closed while item 1 is still failing: the next run starts at item 1, so
// item 2, taken already, is the one sent twice, and nothing is lost.
TEST_F(OutboxTest, ClosedWhileAnEarlierItemFailsResumesAtIt) {
  {
    // Leaving this scope destroys the outbox while item 1 is held; the stop flag makes the peer
    // answer Retry, so nothing is marked done.
    HoldingPeer peer;
    Outbox outbox(Folder(), peer.Deliver(), kShortWaits, 2);
    for (const std::string& item : Items(1, 4)) ASSERT_TRUE(outbox.Append(item));
    ExpectHeldBehindItemOne(peer, outbox, Folder());
  }
  FakePeer peer;
  Outbox restarted(Folder(), peer.Deliver([](const std::string&) { return Delivery::Accepted; }), kShortWaits);
  ASSERT_TRUE(restarted.WaitUntilDone(5s));
  // The restart delivers from item 1, so item 2, already taken once, goes again.
  EXPECT_EQ(peer.Tried(), Items(1, 4));
}

TEST_F(OutboxTest, UnwritableFolderIsTold) {
  fs::create_directories(dir_);
  // A regular file where the folder should be makes the items file impossible to create.
  std::ofstream(dir_ / "outbox") << "a file where the folder should be";
  Outbox outbox(Folder(), [](std::string_view, const std::atomic<bool>&) { return DeliveryAnswer{}; });
  EXPECT_NE(outbox.Error().find(Folder() + "/items: "), std::string::npos) << outbox.Error();
  EXPECT_FALSE(outbox.Append("item"));
  EXPECT_FALSE(outbox.WaitUntilDone(10ms));
}

}  // namespace
}  // namespace corvane
