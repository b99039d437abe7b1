/*
 * Checks that RunCli turns down bad live-run options (--tnc, --follow, --record-log) before it
 * connects anywhere. Each such case must return exit code 2, put its message on standard error and
 * write nothing to standard output. The recording folder test builds a scratch tree in the temp
 * directory, named with the process id, and checks that the folder is checked or created at the
 * start. It removes that tree at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "cli.h"

namespace corvane {
namespace {

// Live runs refuse what they cannot do before they connect to anything.
TEST(LiveOptions, BadArgumentsAreUsageErrorsWithAClearMessage) {
  // Each message is a part that standard error must contain, not the whole text. This lets the
  // unknown-host case, which ends in ": ", match whatever reason the resolver adds after it.
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--tnc", "localhost"}, "--tnc needs HOST:PORT, not localhost"},
      {{"--tnc", "localhost:"}, "--tnc needs HOST:PORT, not localhost:"},
      {{"--tnc", ":8001"}, "--tnc needs a host before the port"},
      {{"--tnc", "localhost:0"}, "the port must be a number from 1 to 65535, not 0"},
      {{"--tnc", "localhost:65536"}, "the port must be a number from 1 to 65535, not 65536"},
      {{"--tnc", "localhost:80x"}, "the port must be a number from 1 to 65535, not 80x"},
      {{"--tnc", "no-such-host.invalid:8001"}, "unknown host no-such-host.invalid: "},
      {{"--tnc", "localhost:8001", "--follow", "a.kss"}, "--tnc and --follow cannot be used together"},
      {{"--tnc", "localhost:8001", "day.kss"}, "takes no log files"},
      {{"--follow", "a.kss", "--tlm", "-"}, "--tlm cannot be used with --tnc or --follow"},
      {{"--follow", "a.kss", "--record-log", "/tmp"}, "--record-log goes with --tnc"},
      {{"--tnc", "localhost:8001", "--csv", "-", "--jsonl", "-"}, "only one output can go to standard output"},
      {{"--tnc"}, "--tnc needs a value"},
  };
  // Every case must give the usage exit code 2, not a run or decode failure, and nothing on
  // standard output.
  for (const Case& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(RunCli(c.args, {out, err}, '.'), 2) << c.message;
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    EXPECT_TRUE(out.str().empty());
  }
}

// The recording folder is made ready before the run connects: created when
// only it is missing, refused when it cannot be.
TEST(LiveOptions, RecordingFolderIsCheckedAtTheStart) {
  namespace fs = std::filesystem;
  // The folder name carries the process id, so two test runs at once keep apart. It is removed and
  // made again so that no earlier run leaves a folder behind.
  const fs::path dir = fs::temp_directory_path() / ("corvane_record_folder_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // A plain file here makes any path through it fail, which gives the "Not a directory" and "is
  // not a folder" cases.
  std::ofstream(dir / "file") << "x";
  struct Case {
    fs::path folder;
    std::string message;
  };
  // These messages include the system's error text. The first one fails because its parent
  // "missing" does not exist, so the folder must not be created with its missing parents.
  const Case cases[] = {
      {dir / "missing" / "rec", "--record-log: cannot create the folder " + (dir / "missing" / "rec").string() +
                                    ": No such file or directory"},
      {dir / "file", "--record-log: " + (dir / "file").string() + " is not a folder"},
      {dir / "file" / "rec", "--record-log: cannot create the folder " + (dir / "file" / "rec").string() +
                                 ": Not a directory"},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    const std::vector<std::string> args = {"--tnc", "127.0.0.1:8001", "--record-log", c.folder.string()};
    EXPECT_EQ(RunCli(args, {out, err}, '.'), 2);
    // The message must stand at the very start of standard error, with the program prefix and a
    // closing newline, and not just somewhere in it.
    EXPECT_EQ(err.str().find("corvane-cli: " + c.message + "\n"), 0u) << err.str();
  }
  // None of the failed attempts may leave a partly built path behind.
  EXPECT_FALSE(fs::exists(dir / "missing"));

  // A folder whose parent is there is created; the run then starts (and ends
  // at once on its stop).
  std::atomic<bool> stopped{true};
  std::ostringstream out, err;
  const std::vector<std::string> args = {"--tnc", "127.0.0.1:8001", "--record-log", (dir / "new").string()};
  EXPECT_EQ(RunCli(args, {out, err, false, &stopped}, '.'), 0) << err.str();
  // This is checked after RunCli returns, so the folder must have been created even though the run
  // stopped at once.
  EXPECT_TRUE(fs::is_directory(dir / "new"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace corvane
