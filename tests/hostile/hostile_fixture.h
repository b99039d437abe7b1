// A scratch folder per test, open to every user so that a child dropped to an
// unprivileged user can work in it, and small helpers over files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli_process.h"
#include "test_frames.h"

namespace corvane::test {

namespace fs = std::filesystem;

// Readable by everyone whatever the umask, for a child run as another user.
inline void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  fs::permissions(path,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

class HostileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("corvane_hostile_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "scratch");
    fs::permissions(dir_, fs::perms::all);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string Write(const std::string& name, const Bytes& bytes) {
    WriteBytes(dir_ / name, bytes);
    return (dir_ / name).string();
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
  }
  CliRun Run(const std::vector<std::string>& args, const ChildLimits& limits = {}) {
    return RunCliProcess(args, dir_ / "scratch", limits);
  }

  fs::path dir_;
};

// A log of a pointing record and `records` telemetry frames, every one of
// them different, some with bytes that need escapes.
inline Bytes TelemetryLog(int records) {
  Bytes log = Kiss(PointingFrame("2026-12-13 01:00:00.0000 UTC;181.5;12.25;87"));
  for (int i = 0; i < records; ++i) {
    Bytes frame = DataFrame();
    Put(frame, 103, {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 0, 0});
    Put(frame, 167, {static_cast<std::uint8_t>(0xC0 + i % 32), 0xDB});
    const Bytes kiss = Kiss(frame);
    log.insert(log.end(), kiss.begin(), kiss.end());
  }
  return log;
}

// The numbers of a file's row in corvane-cli's summary: bytes, frames,
// pointing records, records, cut-off frames, rejected frames.
inline std::vector<std::uint64_t> SummaryRow(const std::string& summary, const std::string& path) {
  std::istringstream lines(summary);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with(path + ' ')) continue;
    std::istringstream fields(line.substr(path.size()));
    std::vector<std::uint64_t> numbers(6);
    for (std::uint64_t& n : numbers) fields >> n;
    return numbers;
  }
  return {};
}

}  // namespace corvane::test
