#include "common/background_job.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace corvane::ui {
namespace {

// A worker that publishes far faster than the window takes its progress
// posts one notification until the window has taken the mailbox.
TEST(BackgroundJob, NotificationsWaitForTheWindowAndStopIsHeard) {
  BackgroundJob job;
  QSignalSpy notified(&job, &BackgroundJob::ProgressAvailable);
  int mailbox = 0;
  std::atomic<int> published{0};
  std::atomic<bool> wentOn{true};
  job.Start([&] {
    for (int i = 1; i <= 1000; ++i) job.Publish([&] { mailbox = i; });
    published = 1000;
    job.StopRequest().wait(false);  // until the window stops the job
    wentOn = job.Publish([&] { mailbox = -1; });
  });
  while (published.load() < 1000) QTest::qWait(1);
  QTest::qWait(20);
  EXPECT_EQ(notified.count(), 1);
  EXPECT_EQ(job.TakeProgress([&] { return mailbox; }), 1000);
  job.Stop();
  EXPECT_FALSE(wentOn.load()) << "a stopped job is told not to go on";
  EXPECT_EQ(job.TakeProgress([&] { return mailbox; }), -1);
  QTest::qWait(20);
  EXPECT_EQ(notified.count(), 2) << "taking the mailbox re-arms the notification";
}

TEST(BackgroundJob, ProgressIsDueAtMostOnceAnInterval) {
  BackgroundJob job;
  EXPECT_TRUE(job.Due());
  int due = 0;
  for (int i = 0; i < 10000; ++i) due += job.Due() ? 1 : 0;
  EXPECT_LT(due, 10) << "ten thousand asks in a few milliseconds";
  EXPECT_TRUE(job.Due(true));
}

}  // namespace
}  // namespace corvane::ui
