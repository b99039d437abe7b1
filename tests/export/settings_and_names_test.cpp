#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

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
  const Settings defaults{"/opt/corvane/", false};
  const Case cases[] = {
      {"image_path = /data/Shots/", "/data/Shots/", false},  // values keep their case
      {"IMAGE_PATH=/data/shots", "/data/shots/", false},     // the folder gets its separator
      {"IMAGE_PATH = /a=b/", "/a=b/", false},                // only the first "=" splits
      {"IMAGE_PATH =", "", false},                            // the working folder
      {"IMAGE_PATH = \t/x/ ", "\t/x/", false},               // only blanks are trimmed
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
    Settings settings = defaults;
    ApplySettingsLine(settings, c.line);
    EXPECT_EQ(settings.imagePath, c.imagePath) << '"' << c.line << '"';
    EXPECT_EQ(settings.snapshotButton, c.button) << '"' << c.line << '"';
  }
}

TEST(SettingsFile, TheLastLineWinsAndAMissingFileKeepsTheDefaults) {
  const auto path = std::filesystem::temp_directory_path() / ("corvane_conf_test_" + std::to_string(::getpid()) + ".ini");
  std::ofstream(path) << "SCREENSHOT = NO\r\nIMAGE_PATH = /tmp/a\r\n# IMAGE_PATH = /nope\r\nSCREENSHOT = Yes\r\nimage_path=/tmp/b/";
  const Settings read = ReadSettingsFile(path.string(), Settings{"/default/", false});
  std::filesystem::remove(path);
  EXPECT_EQ(read.imagePath, "/tmp/b/");
  EXPECT_TRUE(read.snapshotButton);

  const Settings missing = ReadSettingsFile("/nonexistent/conf.ini", Settings{"/default/", true});
  EXPECT_EQ(missing.imagePath, "/default/");
  EXPECT_TRUE(missing.snapshotButton);
}

TEST(OutputNames, FromTheLogsOwnFileName) {
  EXPECT_EQ(ExportPathFor("/logs/day1.kss", ".csv"), "/logs/day1.csv");
  EXPECT_EQ(ExportPathFor("/data/run.2/day1.kss", ".tlm"), "/data/run.2/day1.tlm");
  EXPECT_EQ(ExportPathFor("/home/op/.local/kss/day1", ".csv"), "/home/op/.local/kss/day1.csv");
  EXPECT_EQ(ExportPathFor("day1.tar.kss", ".csv"), "day1.tar.csv");
  EXPECT_EQ(ExportPathFor("/logs/pelnix_0610.kss", ".csv"), "/logs/pelnix_0610.csv");
  EXPECT_EQ(SnapshotPathFor("/shots/", "/logs/pelnix_0610.kss", ".png"), "/shots/corvane_0610.png");
  EXPECT_EQ(SnapshotPathFor("/shots/", "/kss-tools/DAY1.KSS", ".png"), "/shots/corvane_DAY1.png");
  EXPECT_EQ(SnapshotPathFor("/shots/", "/logs/day1", ".bmp"), "/shots/corvane_day1.bmp");
  EXPECT_EQ(SnapshotPathFor("", "/logs/day1.kss", ".png"), "corvane_day1.png");
  EXPECT_EQ(SnapshotPathFor("/shots/", "", ".png"), "/shots/corvane_.png");
}

}  // namespace
}  // namespace corvane
