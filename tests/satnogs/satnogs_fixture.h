// What the SatNOGS tests share: a temporary folder that is the user's
// config and data folder (conf.ini, the token file, the outbox), the frames
// of a generated SatNOGS DB export, and a stand-in of the telemetry API.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "stand_in_server.h"
#include "station_formats.h"
#include "utc_time.h"

namespace corvane::test {

namespace fs = std::filesystem;

class SatnogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("corvane_satnogs_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "config" / "corvane");
    ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    ::unsetenv("SATNOGS_TOKEN");
  }
  void TearDown() override {
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("SATNOGS_TOKEN");
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  void WriteConf(const std::string& text) const { std::ofstream(dir_ / "config" / "corvane" / "conf.ini") << text; }
  std::vector<std::string> ConfEnvironment() const {
    return {"XDG_CONFIG_HOME=" + (dir_ / "config").string(), "XDG_DATA_HOME=" + (dir_ / "data").string(),
            "HOME=" + dir_.string()};
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
};

// The entries of a generated export in the API's JSON form, newest first.
inline nlohmann::json ExportEntries(std::uint64_t records, std::uint64_t seed = 5) {
  const std::vector<std::uint8_t> bytes =
      logsynth::GenerateForm({records, 0, seed}, logsynth::OutputForm::ExportJson);
  return nlohmann::json::parse(bytes.begin(), bytes.end());
}

// Every entry of a file of pages (arrays one after another).
inline nlohmann::json EntriesOfFile(const fs::path& path) {
  std::ifstream in(path);
  nlohmann::json all = nlohmann::json::array();
  while ((in >> std::ws).peek() != std::char_traits<char>::eof()) {
    nlohmann::json page;
    in >> page;
    for (auto& entry : page) all.push_back(entry);
  }
  return all;
}

// The telemetry API as documented: the frames of `satellite` from `start`
// (inclusive) up to `end`, newest first, `pageSize` a page, the next page
// named by a Link header with a cursor.
class TelemetryApi {
 public:
  explicit TelemetryApi(nlohmann::json entries, std::size_t pageSize = 25) : pageSize_(pageSize) {
    SetEntries(std::move(entries));
  }
  void SetEntries(nlohmann::json entries) {
    const std::lock_guard lock(mutex_);
    entries_ = std::move(entries);
    times_.clear();
    for (const auto& entry : entries_) times_.push_back(*ParseUtc(entry["timestamp"].get<std::string>()));
  }
  StandInAnswer operator()(const StandInRequest& request, const std::string& base) {
    const std::lock_guard lock(mutex_);
    const auto start = ParseUtc(request.Param("start"));
    const auto end = ParseUtc(request.Param("end"));
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if ((!start || times_[i] >= *start) && (!end || times_[i] <= *end)) chosen.push_back(i);
    const std::string cursor = request.Param("cursor");
    const std::size_t offset = cursor.empty() ? 0 : std::stoul(cursor);
    nlohmann::json page = nlohmann::json::array();
    for (std::size_t i = offset; i < std::min(chosen.size(), offset + pageSize_); ++i) page.push_back(entries_[chosen[i]]);
    StandInAnswer answer{200, {"Content-Type: application/json"}, page.dump(), false};
    if (offset + pageSize_ < chosen.size()) {
      std::string query = request.target.substr(request.target.find('?') + 1);
      if (query.starts_with("cursor=")) query.erase(0, query.find('&') + 1);
      answer.headers.push_back("Link: <" + base + "/api/telemetry/?cursor=" + std::to_string(offset + pageSize_) +
                               "&" + query + ">; rel=\"next\"");
    }
    return answer;
  }

 private:
  std::mutex mutex_;
  nlohmann::json entries_;
  std::vector<std::int64_t> times_;  // of each entry
  std::size_t pageSize_;
};

}  // namespace corvane::test
