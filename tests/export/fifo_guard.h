// Calls that must not wait for a FIFO's writer: a call still waiting after a
// few seconds is a test failure, not a test that hangs.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace corvane::test {

// Runs `read` (which looks at `path`) on a thread of its own. When it has not
// returned after 5 s it is reported, then let go: opening and closing the
// FIFO's writing end lets a reader waiting in open() see the end of it.
template <typename Read>
auto WithoutWaitingForAWriter(const std::string& path, Read read) {
  std::packaged_task<decltype(read())()> task(read);
  auto result = task.get_future();
  std::thread thread(std::move(task));
  if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << path << ": still waiting for a writer after 5 s";
    while (result.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
      const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) ::close(writer);
    }
  }
  thread.join();
  return result.get();
}

}  // namespace corvane::test
