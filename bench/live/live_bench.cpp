// Live reception under load: a local fake TNC sends 10,000 frames of the
// spacecraft per second for 60 s (CORVANE_BENCH_SECONDS to change it), first
// to the window, then to `corvane-cli --tnc ... --jsonl -`. For each it
// tells whether a frame was lost, the store's bytes per record against the
// same frames decoded from a file, the delay from a frame's last byte sent
// to its record shown (the window's record counter, the CLI's output line),
// and for the window the longest time it went without processing an event.
// Targets: no frame lost, memory per record as for a file, the window never
// blocked more than 50 ms, median delay under 100 ms.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "input_feed.h"
#include "live/live_dialogs.h"
#include "log_decoder.h"
#include "logsynth.h"
#include "window/main_window.h"
#include "window/navigator.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;
constexpr int kFramesPerSecond = 10000;

// Converts a steady-clock span to milliseconds as a double, so sub-millisecond delays survive.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Distinct frames of the spacecraft, each one record.
std::vector<Bytes> RecordFrames(std::size_t count) {
  // Asks the generator (seed 11) for twice as many records as frames wanted, since some generated
  // frames are dropped below; the loop can still end with fewer than `count` if the generator runs
  // out.
  corvane::logsynth::LogSynthesizer synth({count * 2, 0, 11});
  std::vector<Bytes> frames;
  while (!synth.Done() && frames.size() < count) {
    Bytes frame;
    synth.AppendNext(frame);
    corvane::Records one;
    corvane::LogDecoder decoder(one);
    corvane::InputFeed feed(decoder, "probe", corvane::InputForm::Kiss);
    feed.Feed(frame);
    feed.End();
    // A frame is kept only if, decoded on its own, it gives exactly one record, so every frame
    // sent later matches one record counted.
    if (one.RecordCount() == 1) frames.push_back(std::move(frame));
  }
  return frames;
}

// The fake TNC: accepts one client and sends frame i at its time, noting
// when its last byte left.
class PacedTnc {
 public:
  // Binds to loopback with port 0, so the kernel picks a free port and getsockname reads it back;
  // the sending thread starts last, after listen, and blocks in accept until a client connects.
  PacedTnc(const std::vector<Bytes>& pool, std::size_t total) : pool_(pool), sentAt_(total) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    ::listen(listen_, 1);
    thread_ = std::thread([this] { Run(); });
  }
  // Joins before closing the listening socket, so destruction waits for the whole run, including
  // the two-second tail after the last frame.
  ~PacedTnc() {
    thread_.join();
    ::close(listen_);
  }
  int Port() const { return port_; }
  bool Done() const { return done_.load(); }
  // Returns the steady-clock time stored for frame i; the acquire load pairs with the release
  // store in Run, and the value is zero until that frame's batch has been prepared.
  Clock::time_point SentAt(std::size_t i) const {
    return Clock::time_point(Clock::duration(sentAt_[i].load(std::memory_order_acquire)));
  }

 private:
  void Run() {
    const int client = ::accept(listen_, nullptr, nullptr);
    const int on = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    const auto start = Clock::now();
    std::size_t next = 0;
    Bytes batch;
    while (next < sentAt_.size()) {
      // Frames due by now at the fixed rate: after 12.5 ms, 12.5 × 10000 / 1000 = 125 frames.
      // Every frame from `next` up to that count goes out in one batch, so a late wake-up sends a
      // larger batch instead of falling behind.
      const auto due = static_cast<std::size_t>(Ms(Clock::now() - start) * kFramesPerSecond / 1000.0);
      const std::size_t upTo = std::min(due, sentAt_.size());
      batch.clear();
      for (std::size_t i = next; i < upTo; ++i) {
        // The pool is cycled: with 2000 frames, frame 2000 repeats frame 0.
        const Bytes& frame = pool_[i % pool_.size()];
        batch.insert(batch.end(), frame.begin(), frame.end());
      }
      // One time is taken per batch, before the send, so every frame in a batch shares it and the
      // delays measured include the send itself.
      const auto now = Clock::now().time_since_epoch().count();
      for (std::size_t i = next; i < upTo; ++i) sentAt_[i].store(now, std::memory_order_release);
      for (std::size_t done = 0; done < batch.size();) {
        const ssize_t sent = ::send(client, batch.data() + done, batch.size() - done, MSG_NOSIGNAL);
        // On an error or a closed peer the rest of the batch is dropped, yet `next` still advances
        // past it.
        if (sent <= 0) break;
        done += static_cast<std::size_t>(sent);
      }
      next = upTo;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Set after the last batch; RunWindow starts its ten-second wait for late records from this
    // point.
    done_ = true;
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the client reads the rest
    ::close(client);
  }

  // Held by reference, so the pool must outlive the sender.
  const std::vector<Bytes>& pool_;
  std::vector<std::atomic<Clock::rep>> sentAt_;  // noted just before the send
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// Delays are in milliseconds, one per record seen; a zero longestGap or bytesPerRecord means it
// was not measured, and Print leaves it out.
struct Figures {
  std::size_t shown = 0;
  std::vector<double> delays;
  double longestGap = 0;
  double bytesPerRecord = 0;
};

void Print(const char* what, std::size_t sent, const Figures& f, double fileBytesPerRecord) {
  std::vector<double> d = f.delays;
  std::sort(d.begin(), d.end());
  // Quantile by index q·(n−1), truncated: with 600,000 delays, the median is index 299,999 and p99
  // is index 593,999.
  const auto at = [&](double q) { return d.empty() ? 0.0 : d[static_cast<std::size_t>(q * static_cast<double>(d.size() - 1))]; };
  std::printf("%s: %zu of %zu records (%s), delay median %.1f ms, p99 %.1f ms, max %.1f ms", what, f.shown, sent,
              f.shown == sent ? "none lost" : "LOST FRAMES", at(0.5), at(0.99), d.empty() ? 0.0 : d.back());
  if (f.longestGap > 0) std::printf(", window's longest gap %.1f ms", f.longestGap);
  if (f.bytesPerRecord > 0) std::printf(", %.0f bytes per record (file: %.0f)", f.bytesPerRecord, fileBytesPerRecord);
  std::printf("\n");
}

// Stands in for the window's dialogs, so ConnectToTnc gets the fake TNC's address without asking
// anyone.
class AnswerTnc : public corvane::ui::LiveDialogs {
 public:
  explicit AnswerTnc(int port) : port_(port) {}
  std::optional<corvane::ui::TncChoice> AskTnc(QWidget*, const corvane::ui::TncChoice&) override {
    return corvane::ui::TncChoice{"127.0.0.1", port_};
  }
  QString ChooseFollowedLog(QWidget*) override { return {}; }

 private:
  int port_;
};

Figures RunWindow(const std::vector<Bytes>& pool, std::size_t total) {
  QTemporaryDir folder;
  PacedTnc tnc(pool, total);
  corvane::ui::MainWindow window(
      {nullptr, nullptr, folder.path(), {}, std::make_unique<AnswerTnc>(tnc.Port()), nullptr});
  window.show();
  Figures figures;
  std::int64_t shown = 0;
  auto last = Clock::now();
  QTimer tick;
  // Each 1 ms tick both measures the gap since the previous tick (how long the event loop went
  // without running it) and reads the record counter.
  tick.setInterval(1);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const auto now = Clock::now();
    figures.longestGap = std::max(figures.longestGap, Ms(now - last));
    last = now;
    const QString counter = window.Nav().CounterText();
    // The number after the first '/' in the counter text is taken as the records received so far.
    const std::int64_t counted = counter.mid(counter.indexOf('/') + 1).trimmed().toLongLong();
    // Records are assumed to arrive in send order, so the nth new record is timed against the nth
    // frame's send time.
    for (; shown < counted; ++shown) figures.delays.push_back(Ms(now - tnc.SentAt(static_cast<std::size_t>(shown))));
  });
  window.ConnectToTnc();
  // Reset just before the timer starts, so connecting is not counted as a gap.
  last = Clock::now();
  tick.start();
  Clock::time_point doneAt{};
  while (static_cast<std::size_t>(shown) < total) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!tnc.Done()) continue;
    if (doneAt == Clock::time_point{}) doneAt = Clock::now();
    // After the sender finishes, the window gets ten more seconds; anything still missing then
    // counts as lost.
    if (Clock::now() - doneAt > std::chrono::seconds(10)) break;  // the rest is lost
  }
  tick.stop();
  // The store's own count is reported, not the number of records timed from the counter.
  figures.shown = static_cast<std::size_t>(window.RecordCount());
  // The floor of one avoids dividing by zero when no record arrived.
  figures.bytesPerRecord = static_cast<double>(window.Store().MemoryBytes()) / static_cast<double>(std::max<std::int64_t>(1, window.RecordCount()));
  window.Disconnect();
  return figures;
}

Figures RunCli(const std::vector<Bytes>& pool, std::size_t total, const char* cli) {
  PacedTnc tnc(pool, total);
  int out[2];
  if (::pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdout goes into the pipe, it closes the read end, and its stderr is discarded.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string program = cli, tncArg = "--tnc", peer = "127.0.0.1:" + std::to_string(tnc.Port()), jsonl = "--jsonl", dash = "-";
  char* argv[] = {program.data(), tncArg.data(), peer.data(), jsonl.data(), dash.data(), nullptr};
  pid_t pid = 0;
  posix_spawn(&pid, cli, &actions, nullptr, argv, environ);
  ::close(out[1]);
  Figures figures;
  std::vector<char> buffer(1 << 16);
  // Deadline: the sending time plus 30 s, e.g. 600,000 / 10000 + 30 = 90 s.
  const auto limit = Clock::now() + std::chrono::seconds(static_cast<long>(total / kFramesPerSecond) + 30);
  while (figures.shown < total && Clock::now() < limit) {
    pollfd waiting{out[0], POLLIN, 0};
    // Polling for 100 ms at most lets the deadline be checked even when the child stays silent.
    if (::poll(&waiting, 1, 100) <= 0) continue;
    const ssize_t got = ::read(out[0], buffer.data(), buffer.size());
    if (got <= 0) break;
    const auto now = Clock::now();
    for (ssize_t i = 0; i < got; ++i)
      if (buffer[static_cast<std::size_t>(i)] == '\n') figures.delays.push_back(Ms(now - tnc.SentAt(figures.shown++)));
  }
  // The child's own peak: its rusage would also count the bench's memory,
  // which the child shared until its exec.
  std::string peak = "?";
  // Read while the child still runs, before it is interrupted and reaped.
  std::ifstream statusFile("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(statusFile, line);)
    if (line.rfind("VmHWM:", 0) == 0) peak = line.substr(6);
  ::kill(pid, SIGINT);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(out[0]);
  // The text after "VmHWM:" is printed as it stands, spacing and unit included.
  std::printf("corvane-cli: exit %d, peak memory%s\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1, peak.c_str());
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const char* secondsText = std::getenv("CORVANE_BENCH_SECONDS");
  // Text that is not a number gives 0 seconds and so no frames.
  const std::size_t seconds = secondsText ? std::strtoul(secondsText, nullptr, 10) : 60;
  const std::size_t total = seconds * kFramesPerSecond;
  // 2000 distinct frames, cycled up to the total (600,000 at the default of 60 s).
  const std::vector<Bytes> pool = RecordFrames(2000);

  // The same frames from a file: the store's bytes per record to compare with.
  QTemporaryDir folder;
  const std::string path = folder.filePath("same.kss").toStdString();
  {
    std::ofstream file(path, std::ios::binary);
    // The file repeats the same cycle the TNC sends, so the bytes per record compare like with
    // like.
    for (std::size_t i = 0; i < total; ++i)
      file.write(reinterpret_cast<const char*>(pool[i % pool.size()].data()), static_cast<std::streamsize>(pool[i % pool.size()].size()));
  }
  corvane::Records fromFile;
  corvane::DecodeFile(corvane::LogDecoder(fromFile), path);
  const double fileBytes = static_cast<double>(fromFile.MemoryBytes()) / static_cast<double>(fromFile.RecordCount());

  std::printf("%zu frames of the spacecraft at %d per second (%zu s)\n", total, kFramesPerSecond, seconds);
  // Each run builds its own PacedTnc, and so its own port and timings.
  Print("window", total, RunWindow(pool, total), fileBytes);
  Print("corvane-cli --tnc --jsonl -", total, RunCli(pool, total, CORVANE_CLI), fileBytes);
  return 0;
}
