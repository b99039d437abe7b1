/*
 * Tests how settings are read and how output names are formed. ApplySettingsLine changes one
 * Settings from a single line, and ReadSettingsFiles applies whole files in order, so a later file
 * wins key by key. UserSettingsPath and SettingsFilePaths pick those files from the environment,
 * which ScopedEnv sets for each case and restores afterwards. Each test that makes files uses a
 * name with the process id in the temporary folder, and removes it before any expectation is
 * checked.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "fifo_guard.h"
#include "live_settings.h"
#include "output_names.h"
#include "settings_file.h"

namespace corvane {
namespace {

TEST(SettingsFile, LineRules) {
  struct Case {
    const char* line;
    const char* imagePath;
    bool button;
  };
  // Every case starts from these values, so a line that changes nothing leaves "/opt/corvane/" and
  // false.
  const Settings defaults{"/opt/corvane/", false};
  const Case cases[] = {
      {"image_path = /data/Shots/", "/data/Shots/", false},  // values keep their case
      {"IMAGE_PATH=/data/shots", "/data/shots/", false},     // the folder gets its separator
      {"IMAGE_PATH = /a=b/", "/a=b/", false},                // only the first "=" splits
      {"IMAGE_PATH =", "", false},                            // the working folder
      {"IMAGE_PATH = \t/x/\t", "/x/", false},                // blanks and tabs are trimmed
      {"SCREENSHOT = yes", "/opt/corvane/", true},
      {"screenshot=YES\r", "/opt/corvane/", true},
      {"SCREENSHOT = NO", "/opt/corvane/", false},
      {"SCREENSHOT", "/opt/corvane/", false},  // no "=": nothing changes
      {"# SCREENSHOT = YES", "/opt/corvane/", false},
      {" # SCREENSHOT = YES", "/opt/corvane/", false},  // no comment, but " # SCREENSHOT" is no key
      {"", "/opt/corvane/", false},
      {"OTHER = 1", "/opt/corvane/", false},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one line's effect out of the next case.
    Settings settings = defaults;
    ApplySettingsLine(settings, c.line);
    EXPECT_EQ(settings.imagePath, c.imagePath) << '"' << c.line << '"';
    EXPECT_EQ(settings.snapshotButton, c.button) << '"' << c.line << '"';
  }
}

TEST(SettingsFile, TheLastLineWinsAndAMissingFileKeepsTheDefaults) {
  const auto path = std::filesystem::temp_directory_path() / ("corvane_conf_test_" + std::to_string(::getpid()) + ".ini");
  // Read in order: "# IMAGE_PATH" is a comment, "Yes" counts in any case, and the last image_path
  // wins and already ends in "/", giving "/tmp/b/" and true.
  std::ofstream(path) << "SCREENSHOT = NO\r\nIMAGE_PATH = /tmp/a\r\n# IMAGE_PATH = /nope\r\nSCREENSHOT = Yes\r\nimage_path=/tmp/b/";
  const Settings read = ReadSettingsFile(path.string(), Settings{"/default/", false});
  std::filesystem::remove(path);
  EXPECT_EQ(read.imagePath, "/tmp/b/");
  EXPECT_TRUE(read.snapshotButton);

  // A missing file passes the defaults through unchanged, including a button that is true.
  const Settings missing = ReadSettingsFile("/nonexistent/conf.ini", Settings{"/default/", true});
  EXPECT_EQ(missing.imagePath, "/default/");
  EXPECT_TRUE(missing.snapshotButton);
}

// A conf.ini that is a FIFO or a folder keeps the defaults and is told,
// without waiting for a writer; a byte order mark and tabs are no part of a key.
TEST(SettingsFile, OnlyARegularFileIsReadAndItsByteOrderMarkAndTabsDoNotCount) {
  const auto dir = std::filesystem::temp_directory_path() / ("corvane_conf_kinds_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "folder.ini");
  ASSERT_EQ(::mkfifo((dir / "fifo.ini").c_str(), 0600), 0);
  std::ofstream(dir / "bom.ini") << "\xEF\xBB\xBFSCREENSHOT\t= NO\nIMAGE_PATH\t=\t/tmp/t\t\n";
  const std::vector<std::string> paths{(dir / "fifo.ini").string(), (dir / "folder.ini").string(), (dir / "bom.ini").string()};
  std::vector<std::string> problems;
  // paths[0] is the FIFO, so both reads that reach it run inside test::WithoutWaitingForAWriter
  // for that path.
  const Settings read = test::WithoutWaitingForAWriter(
      paths[0], [&] { return ReadSettingsFiles(paths, Settings{"/default/", true}, &problems); });
  const LiveSettings live = test::WithoutWaitingForAWriter(paths[0], [&] { return ReadLiveSettings(paths[0]); });
  std::filesystem::remove_all(dir);
  EXPECT_EQ(read.imagePath, "/tmp/t/");
  EXPECT_FALSE(read.snapshotButton);
  // Only the FIFO and the folder are reported, in path order; the BOM file applies cleanly, and
  // "/tmp/t" loses its tabs and gains "/".
  EXPECT_EQ(problems, (std::vector<std::string>{paths[0] + ": not a regular file", paths[1] + ": Is a directory"}));
  // The FIFO gives no live settings, so kissPort stays at its default.
  EXPECT_EQ(live.kissPort, LiveSettings{}.kissPort);
}

// Sets or unsets an environment variable for as long as it lives.
class ScopedEnv {
 public:
  // The old value is saved before it changes; a null value unsets the variable.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  // A variable that was unset before is unset again, not set to empty.
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; every caller here passes a
  // literal.
  const char* name_;
  // Empty when the variable was unset at construction.
  std::optional<std::string> old_;
};

TEST(SettingsFile, TheUsersFileFromTheEnvironment) {
  const struct {
    const char* configHome;  // nullptr: unset
    const char* home;
    const char* userFile;
  } cases[] = {
      {"/cfg", "/home/op", "/cfg/corvane/conf.ini"},
      {nullptr, "/home/op", "/home/op/.config/corvane/conf.ini"},
      {"", "/home/op", "/home/op/.config/corvane/conf.ini"},
      {"cfg", "/home/op", "/home/op/.config/corvane/conf.ini"},  // a relative path is ignored
      {"/cfg", nullptr, "/cfg/corvane/conf.ini"},
      {nullptr, nullptr, ""},  // no user's file
  };
  for (const auto& c : cases) {
    // Declared inside the loop, so both variables are restored at the end of each case.
    const ScopedEnv config("XDG_CONFIG_HOME", c.configHome);
    const ScopedEnv home("HOME", c.home);
    const std::string label = std::string(c.configHome ? c.configHome : "(unset)") + ", " + (c.home ? c.home : "(unset)");
    EXPECT_EQ(UserSettingsPath(), c.userFile) << label;
    // The program folder's conf.ini always comes first; the user's file is added only when
    // UserSettingsPath gives one.
    std::vector<std::string> expected{"/opt/corvane/bin/conf.ini"};
    if (c.userFile[0] != '\0') expected.emplace_back(c.userFile);
    EXPECT_EQ(SettingsFilePaths("/opt/corvane/bin/"), expected) << label;
  }
}

// Each file applies its lines over the earlier one's: a later file wins key
// by key, and a missing file changes nothing.
TEST(SettingsFile, LaterFilesWinKeyByKey) {
  const auto dir = std::filesystem::temp_directory_path() / ("corvane_conf_order_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "program.ini") << "SCREENSHOT = NO\r\nIMAGE_PATH = /program/shots\r\n";
  std::ofstream(dir / "user.ini") << "SCREENSHOT = YES\n";
  std::ofstream(dir / "other.ini") << "IMAGE_PATH = /user/shots\n";
  // Turns bare names into paths in dir and reads them over the defaults "/default/" and true.
  const auto read = [&](std::vector<std::string> names) {
    for (std::string& name : names) name = (dir / name).string();
    return ReadSettingsFiles(names, Settings{"/default/", true});
  };
  const Settings userButton = read({"program.ini", "user.ini"});
  const Settings userFolder = read({"program.ini", "missing.ini", "other.ini"});
  // program.ini is read last, so its IMAGE_PATH replaces other.ini's.
  const Settings reversed = read({"other.ini", "program.ini"});
  const Settings none = read({"missing.ini"});
  std::filesystem::remove_all(dir);

  EXPECT_EQ(userButton.imagePath, "/program/shots/");
  EXPECT_TRUE(userButton.snapshotButton);
  EXPECT_EQ(userFolder.imagePath, "/user/shots/");
  EXPECT_FALSE(userFolder.snapshotButton);
  EXPECT_EQ(reversed.imagePath, "/program/shots/");
  // program.ini gave an IMAGE_PATH, so the flag is set even though user.ini gave none.
  EXPECT_TRUE(userButton.imagePathSet);
  EXPECT_EQ(none.imagePath, "/default/");
  EXPECT_TRUE(none.snapshotButton);
  EXPECT_FALSE(none.imagePathSet) << "the default is no IMAGE_PATH of a file";
}

TEST(OutputNames, FromTheLogsOwnFileName) {
  // Only the last extension is replaced: the dots in "run.2" and ".local" belong to folders, a
  // name without an extension just gains one, and "day1.tar.kss" becomes "day1.tar.csv".
  EXPECT_EQ(ExportPathFor("/logs/day1.kss", ".csv"), "/logs/day1.csv");
  EXPECT_EQ(ExportPathFor("/data/run.2/day1.kss", ".tlm"), "/data/run.2/day1.tlm");
  EXPECT_EQ(ExportPathFor("/home/op/.local/kss/day1", ".csv"), "/home/op/.local/kss/day1.csv");
  EXPECT_EQ(ExportPathFor("day1.tar.kss", ".csv"), "day1.tar.csv");
  EXPECT_EQ(ExportPathFor("/logs/pelnix_0610.kss", ".csv"), "/logs/pelnix_0610.csv");
  // The snapshot name is the folder, then "corvane_", then the stem's text after its underscore,
  // or the whole stem if it has none. An empty folder gives a bare name, and an empty log path
  // gives "corvane_".
  EXPECT_EQ(SnapshotPathFor("/shots/", "/logs/pelnix_0610.kss", ".png"), "/shots/corvane_0610.png");
  EXPECT_EQ(SnapshotPathFor("/shots/", "/kss-tools/DAY1.KSS", ".png"), "/shots/corvane_DAY1.png");
  EXPECT_EQ(SnapshotPathFor("/shots/", "/logs/day1", ".bmp"), "/shots/corvane_day1.bmp");
  EXPECT_EQ(SnapshotPathFor("", "/logs/day1.kss", ".png"), "corvane_day1.png");
  EXPECT_EQ(SnapshotPathFor("/shots/", "", ".png"), "/shots/corvane_.png");
}

}  // namespace
}  // namespace corvane
