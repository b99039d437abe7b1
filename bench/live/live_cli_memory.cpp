// corvane-cli --tnc's memory over a long reception: a stand-in TNC on
// 127.0.0.1 sends 1,000,000 frames of the spacecraft as fast as the socket
// takes them (CORVANE_BENCH_FRAMES to change the count), the command line
// streams them to --jsonl and --csv on /dev/null, and its peak resident size
// (wait4's ru_maxrss) is told. A live run without --merge-duplicates keeps
// no store, so the peak must not grow with the frames. Target: <= 32 MiB.
//
// usage: live_cli_memory [CORVANE_CLI]; exits 1 when the target is missed
// or frames were lost.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "logsynth.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr long kTargetKilobytes = 32 * 1024;
constexpr std::uint64_t kDistinctFrames = 10000;

// The frames of a generated log with `count` records of the spacecraft,
// KISS-framed, without the pointing records (a TNC sends none); the other
// stations' frames among them are rejected as on the air.
Bytes SpacecraftFrames(std::uint64_t count, std::uint64_t& framesInBlock) {
  corvane::logsynth::LogSynthesizer synth({count, 0, 5});
  Bytes block;
  framesInBlock = 0;
  while (!synth.Done()) {
    Bytes frame;
    synth.AppendNext(frame);
    if (frame.size() < 2 || frame[1] == corvane::logsynth::kPointingCommand) continue;
    block.insert(block.end(), frame.begin(), frame.end());
    ++framesInBlock;
  }
  return block;
}

int Listen(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return -1;
  port = ntohs(address.sin_port);
  return fd;
}

// Sends `block` `repeats` times to the first client, then closes.
void Serve(int listenFd, const Bytes& block, std::uint64_t repeats) {
  const int client = ::accept(listenFd, nullptr, nullptr);
  if (client < 0) return;
  for (std::uint64_t i = 0; i < repeats; ++i)
    for (std::size_t sent = 0; sent < block.size();) {
      const ssize_t wrote = ::send(client, block.data() + sent, block.size() - sent, MSG_NOSIGNAL);
      if (wrote <= 0) break;
      sent += static_cast<std::size_t>(wrote);
    }
  ::close(client);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cli = argc > 1 ? argv[1] : CORVANE_CLI;
  const char* wanted = std::getenv("CORVANE_BENCH_FRAMES");
  const std::uint64_t total = wanted ? std::strtoull(wanted, nullptr, 10) : 1000000;
  std::uint64_t perBlock = 0;
  const Bytes block = SpacecraftFrames(kDistinctFrames, perBlock);
  const std::uint64_t repeats = (total + perBlock - 1) / perBlock;
  const std::uint64_t frames = repeats * perBlock;
  const std::uint64_t expectedRecords = repeats * kDistinctFrames;

  int port = 0;
  const int listenFd = Listen(port);
  if (listenFd < 0) {
    std::perror("live_cli_memory: listen");
    return 1;
  }
  int errPipe[2];
  if (::pipe(errPipe) != 0) return 1;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    const std::string peer = "127.0.0.1:" + std::to_string(port);
    ::dup2(errPipe[1], STDERR_FILENO);
    const char* args[] = {cli.c_str(), "--tnc", peer.c_str(), "--jsonl", "/dev/null", "--csv", "/dev/null", nullptr};
    ::execv(cli.c_str(), const_cast<char**>(args));
    ::_exit(127);
  }
  ::close(errPipe[1]);
  std::thread server(Serve, listenFd, std::cref(block), repeats);

  // The CLI has read everything once it hears the TNC close the connection.
  std::string err;
  bool signalled = false;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(errPipe[0], buffer, sizeof buffer);
    if (got <= 0) break;
    err.append(buffer, static_cast<std::size_t>(got));
    if (!signalled && err.find("closed the connection") != std::string::npos) {
      ::kill(child, SIGINT);
      signalled = true;
    }
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ::shutdown(listenFd, SHUT_RDWR);  // a CLI that never connected leaves the server waiting
  server.join();
  ::close(listenFd);

  const std::string after = "after ";
  const std::size_t at = err.rfind(after);
  const std::uint64_t records = at == std::string::npos ? 0 : std::strtoull(err.c_str() + at + after.size(), nullptr, 10);
  std::printf("live_cli_memory: %llu frames sent in %.1f s (%.0f frames/s), %llu records, peak RSS %.1f MiB (target <= %ld MiB)\n",
              static_cast<unsigned long long>(frames), seconds, static_cast<double>(frames) / seconds,
              static_cast<unsigned long long>(records), static_cast<double>(usage.ru_maxrss) / 1024.0,
              kTargetKilobytes / 1024);
  const bool exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!exited) std::printf("live_cli_memory: corvane-cli did not end well:\n%s", err.c_str());
  if (records != expectedRecords)
    std::printf("live_cli_memory: %llu records expected\n", static_cast<unsigned long long>(expectedRecords));
  return exited && records == expectedRecords && usage.ru_maxrss <= kTargetKilobytes ? 0 : 1;
}
