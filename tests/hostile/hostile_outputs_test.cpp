// corvane-cli writing where it cannot: a folder that does not exist, a folder
// it may not write to, a file system that fills up. Each time: one clear
// message, exit code 1, an earlier file of that name untouched and nothing
// else left in the folder.
#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include "hostile_fixture.h"

namespace corvane::test {
namespace {

constexpr const char* kEarlier = "the export of an earlier run\n";

class HostileOutputTest : public HostileTest {
 protected:
  void SetUp() override {
    HostileTest::SetUp();
    // About 100 KB of CSV: more than the small file system below can take.
    log_ = Write("day.kss", TelemetryLog(200));
  }
  void TearDown() override {
    if (mounted_) ::umount2(mounted_->c_str(), MNT_DETACH);
    HostileTest::TearDown();
  }

  // A folder holding an earlier export, out.csv.
  fs::path FolderWithEarlierFile(const std::string& name) {
    const fs::path folder = dir_ / name;
    fs::create_directories(folder);
    WriteBytes(folder / "out.csv", Bytes(kEarlier, kEarlier + std::strlen(kEarlier)));
    return folder;
  }

  // Mounts a 64 KiB tmpfs on `folder` in a mount namespace of this process
  // alone, so that nothing of it outlives the test. False where the system
  // does not allow it (no root, no CAP_SYS_ADMIN).
  bool MountSmallFileSystem(const fs::path& folder) {
    if (::unshare(CLONE_NEWNS) != 0) return false;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,mode=0777") != 0) return false;
    mounted_ = folder;
    return true;
  }

  void ExpectRefusedAndUntouched(const CliRun& run, const fs::path& target, const std::string& reason) {
    EXPECT_FALSE(run.hung);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "corvane-cli: cannot write " + target.string() + ": " + reason + "\n");
    EXPECT_EQ(run.out, "");
  }

  std::string log_;
  std::optional<fs::path> mounted_;
};

TEST_F(HostileOutputTest, MissingFolderIsReportedAndNotCreated) {
  const fs::path target = dir_ / "missing" / "out.csv";
  ExpectRefusedAndUntouched(Run({"--csv", target.string(), log_}), target, "No such file or directory");
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(HostileOutputTest, ReadOnlyFolderKeepsTheEarlierFile) {
  const fs::path folder = FolderWithEarlierFile("read-only");
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  // Root writes into any folder; the run is made as an ordinary user instead.
  ChildLimits limits;
  limits.asUser = UnprivilegedUser();
  ExpectRefusedAndUntouched(Run({"--csv", (folder / "out.csv").string(), log_}, limits), folder / "out.csv",
                            "Permission denied");
  EXPECT_EQ(Read(folder / "out.csv"), kEarlier);
  EXPECT_EQ(Listing(folder), std::set<std::string>{"out.csv"});
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
}

// A real full file system where the test may mount one; elsewhere a file
// size limit on the child makes its writes fail the same way, with EFBIG.
TEST_F(HostileOutputTest, FullFileSystemKeepsTheEarlierFileAndLeavesNoPartialFile) {
  const fs::path folder = dir_ / "full";
  fs::create_directories(folder);
  const bool mounted = MountSmallFileSystem(folder);
  FolderWithEarlierFile("full");
  ChildLimits limits;
  if (!mounted) limits.maxFileBytes = 32 * 1024;
  std::cout << (mounted ? "[ NOTE     ] a 64 KiB tmpfs fills up\n"
                        : "[ NOTE     ] no mount allowed here: a 32 KiB file size limit stands in for the full disk\n");

  for (const char* option : {"--csv", "--jsonl"}) {
    SCOPED_TRACE(option);
    const CliRun run = Run({option, (folder / "out.csv").string(), log_}, limits);
    ExpectRefusedAndUntouched(run, folder / "out.csv", mounted ? "No space left on device" : "File too large");
    EXPECT_EQ(Read(folder / "out.csv"), kEarlier);
    EXPECT_EQ(Listing(folder), std::set<std::string>{"out.csv"});
  }
}

// Standard output on a device that takes nothing: whatever goes there, the
// summary included, is reported with the system's reason and exit code 1.
TEST_F(HostileOutputTest, FullStandardOutputIsReportedWithItsReason) {
  ChildLimits limits;
  limits.standardOutput = "/dev/full";
  const std::vector<std::vector<std::string>> cases = {
      {log_}, {"--csv", "-", log_}, {"--jsonl", "-", log_}, {"--rejected", "-", log_}};
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const CliRun run = Run(args, limits);
    EXPECT_FALSE(run.hung);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("corvane-cli: cannot write to standard output: No space left on device\n"),
              std::string::npos)
        << run.err;
  }
}

}  // namespace
}  // namespace corvane::test
