#include "output_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace corvane {
namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteWhole(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::function<void(std::ostream&)> Text(const std::string& text) {
  return [text](std::ostream& out) { out << text; };
}

class OutputFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "corvane-output-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    folder_ = pattern;
  }
  void TearDown() override {
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(folder_);
  }
  // Names in the folder, temporary files included.
  std::set<std::string> Listing() const {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_)) names.insert(entry.path().filename());
    return names;
  }

  fs::path folder_;
};

TEST_F(OutputFile, WritesNewFilesWithTheUmaskAndReplacesOldOnesKeepingTheirMode) {
  const mode_t oldMask = ::umask(027);
  const fs::path target = folder_ / "day1.csv";
  const WriteResult created = WriteFileAtomically(target, Text("a;b;\r\n\xB0\r\n"));
  ::umask(oldMask);
  ASSERT_TRUE(created.ok) << created.error;
  EXPECT_EQ(ReadWhole(target), "a;b;\r\n\xB0\r\n");  // the bytes as given, Latin-1 included
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  const WriteResult replaced = WriteFileAtomically(target, Text("new"));
  ASSERT_TRUE(replaced.ok) << replaced.error;
  EXPECT_EQ(ReadWhole(target), "new");
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(Listing(), std::set<std::string>{"day1.csv"});
}

TEST_F(OutputFile, ReportsAFolderItCannotCreateIn) {
  WriteWhole(folder_ / "plain", "not a folder");
  // Root writes into any folder whatever its mode; sysfs refuses new files
  // even to root, so it stands in for the read-only folder then.
  const fs::path readOnly = folder_ / "read-only";
  fs::create_directory(readOnly);
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
  const bool modeBinds = ::access(readOnly.c_str(), W_OK) != 0;

  struct Case {
    fs::path target;
    std::set<std::string> reasons;
  };
  const Case cases[] = {
      {folder_ / "missing" / "day1.csv", {std::strerror(ENOENT)}},
      {folder_ / "plain" / "day1.csv", {std::strerror(ENOTDIR)}},
      {modeBinds ? readOnly / "day1.csv" : fs::path("/sys/corvane-day1.csv"),
       {std::strerror(EACCES), std::strerror(EROFS), std::strerror(EPERM)}},
  };
  for (const Case& c : cases) {
    const WriteResult result = WriteFileAtomically(c.target, Text("x"));
    EXPECT_FALSE(result.ok) << c.target;
    EXPECT_TRUE(c.reasons.contains(result.error)) << c.target << ": " << result.error;
    EXPECT_FALSE(fs::exists(c.target)) << c.target;
  }
  EXPECT_TRUE(fs::is_empty(readOnly));
}

// Any failure after the temporary file exists leaves the earlier file as it
// was and no temporary file behind.
TEST_F(OutputFile, FailureKeepsTheEarlierFileAndLeavesNoTemporaryFile) {
  const fs::path target = folder_ / "day1.csv";
  WriteWhole(target, "earlier");

  {
    // A write the system refuses, as on a full disk: the file size limit
    // binds root too.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit oldLimit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
    rlimit smallLimit = oldLimit;
    smallLimit.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &smallLimit), 0);
    const WriteResult result = WriteFileAtomically(target, Text(std::string(1 << 20, 'x')));
    ::setrlimit(RLIMIT_FSIZE, &oldLimit);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, std::strerror(EFBIG));
  }
  EXPECT_EQ(ReadWhole(target), "earlier");
  EXPECT_EQ(Listing(), std::set<std::string>{"day1.csv"});

  // The text cannot be formed and the writer gives up by throwing.
  EXPECT_THROW(WriteFileAtomically(target, [](std::ostream& out) {
                 out << "half";
                 throw std::runtime_error("no record");
               }),
               std::runtime_error);
  EXPECT_EQ(ReadWhole(target), "earlier");
  EXPECT_EQ(Listing(), std::set<std::string>{"day1.csv"});

  // A stopped writer gives up without an error of its own.
  const WriteResult stopped = WriteStoppableFile(target.string(), [](std::ostream& out) {
    out << "half";
    return false;
  });
  EXPECT_FALSE(stopped.ok);
  EXPECT_TRUE(stopped.abandoned);
  EXPECT_EQ(ReadWhole(target), "earlier");
  EXPECT_EQ(Listing(), std::set<std::string>{"day1.csv"});

  // A complete file that cannot take the target's place: a folder of that name.
  fs::create_directory(folder_ / "day2.csv");
  const WriteResult blocked = WriteFileAtomically(folder_ / "day2.csv", Text("x"));
  EXPECT_FALSE(blocked.ok);
  EXPECT_EQ(blocked.error, std::strerror(EISDIR));
  EXPECT_TRUE(fs::is_directory(folder_ / "day2.csv"));
  EXPECT_EQ(Listing(), (std::set<std::string>{"day1.csv", "day2.csv"}));
}

// An output written while a decode goes on: the earlier file stays in place
// until Commit; one that could not be opened says why at Commit.
TEST_F(OutputFile, StreamedOutputTakesThePlaceOfTheEarlierFileOnlyOnCommit) {
  const fs::path target = folder_ / "day1.csv";
  WriteWhole(target, "earlier");
  {
    corvane::OutputFile output(target.string());
    ASSERT_TRUE(output.IsOpen());
    output.Stream() << "new text";
    output.Stream().flush();
    EXPECT_EQ(ReadWhole(target), "earlier");
    EXPECT_EQ(Listing().size(), 2u);  // and the temporary file
    EXPECT_TRUE(output.Commit().ok);
  }
  EXPECT_EQ(ReadWhole(target), "new text");
  {
    corvane::OutputFile abandoned(target.string());
    abandoned.Stream() << "half";
  }
  EXPECT_EQ(ReadWhole(target), "new text");
  EXPECT_EQ(Listing(), std::set<std::string>{"day1.csv"});

  corvane::OutputFile nowhere((folder_ / "no-folder" / "x.csv").string());
  EXPECT_FALSE(nowhere.IsOpen());
  nowhere.Stream() << "lost";
  const WriteResult result = nowhere.Commit();
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, std::strerror(ENOENT));
}

// A FIFO and a character device keep being what they are: the text goes
// through them, and nothing is renamed over them.
TEST_F(OutputFile, DevicesAndFifosAreWrittenDirectly) {
  const fs::path fifo = folder_ / "pipe.csv";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  std::string received;
  std::thread reader([&] { received = ReadWhole(fifo); });
  const WriteResult piped = WriteFileAtomically(fifo.string(), Text("a;b;\r\n"));
  reader.join();
  EXPECT_TRUE(piped.ok) << piped.error;
  EXPECT_EQ(received, "a;b;\r\n");
  EXPECT_TRUE(fs::is_fifo(fifo));

  // A null device of our own: the system's /dev/null is never touched.
  const fs::path device = folder_ / "null";
  if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
    GTEST_SKIP() << "cannot make a device node here (" << std::strerror(errno) << "); needs root";
  const WriteResult discarded = WriteFileAtomically(device.string(), Text(std::string(1 << 20, 'x')));
  EXPECT_TRUE(discarded.ok) << discarded.error;
  EXPECT_TRUE(fs::is_character_file(device));
  EXPECT_EQ(Listing(), (std::set<std::string>{"pipe.csv", "null"}));
}

TEST(OutputFileStandardOutput, DashWritesToStandardOutputAndReportsAFailedStream) {
  ::testing::internal::CaptureStdout();
  const WriteResult written = WriteFileAtomically("-", Text("a;b;\r\n"));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "a;b;\r\n");
  EXPECT_TRUE(written.ok) << written.error;

  std::cout.setstate(std::ios::badbit);
  const WriteResult failed = WriteFileAtomically("-", Text("lost"));
  std::cout.clear();
  EXPECT_FALSE(failed.ok);
  EXPECT_FALSE(failed.error.empty());
}

}  // namespace
}  // namespace corvane
