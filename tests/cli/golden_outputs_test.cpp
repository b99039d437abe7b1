// The command line's outputs, byte for byte, as the program wrote them before
// its decode path was rebuilt around streaming: the sample logs and a few
// generated ones, every output option, errors included. The outputs are kept
// as SHA-256 digests, and beside them (tests/cli/golden/) as the digests of
// their lines, so that a failing case tells the first line that differs; it
// also leaves its output in the test folder. CORVANE_GOLDEN_LINES=FOLDER
// writes the line files anew, for outputs that match their digest only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "logsynth.h"
#include "sha256.h"
#include "station_formats.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using logsynth::OutputForm;

// One log that the suite builds with logsynth: its name in the test folder, its generator options
// and form, and how many leading bytes to keep. Its SHA-256 is checked first, so a change in the
// generator is reported apart from a change in the CLI's outputs.
struct GeneratedLog {
  const char* name;
  logsynth::LogOptions options;
  OutputForm form;
  std::size_t keptBytes;  // 0: all; else the log is cut off after this many bytes
  const char* sha256;     // of the log itself: a changed generator is told apart
};

// gen-cut.kss has the same options and form as gen-a.kss but keeps only its first 100000 bytes.
// That gives the cases a log which stops wherever that byte count falls.
const GeneratedLog kGeneratedLogs[] = {
    {"gen-a.kss", {.records = 3000, .seed = 11}, OutputForm::Kiss, 0,
     "02c50dbd56d28ea758255a6b37e629634a41bee475083ea7b080bc81449d3cf6"},
    {"gen-b.kss", {.records = 400, .seed = 5}, OutputForm::GrSatellitesKiss, 0,
     "d92866b40c90796c34bb63192cc6387cd8c91d5e71da060c1fc974e6d18b0a00"},
    {"gen-c.json", {.records = 200, .seed = 9}, OutputForm::ExportJson, 0,
     "2bea7b5f94bb083c233b7aa8900b7c425050652e0f4dc75bdf571e855e2afb0c"},
    {"gen-cut.kss", {.records = 3000, .seed = 11}, OutputForm::Kiss, 100000,
     "a6c428987a09b4aa948e9c67b63545c8436c4e22508df9eb7ff776e69e337509"},
};

// These are copied unchanged from CORVANE_SAMPLES_DIR, and the cases name them by their bare file
// names.
const char* const kSamples[] = {"demo.kss", "demo-grsat.kss", "demo-satnogs.txt", "demo-satnogs.json"};

// One command-line run: the arguments given to RunCli and the exit code it must return. Beside
// them are the SHA-256 of all of standard output and of standard error, and the digest of each
// output file by its name relative to the test folder.
struct GoldenCase {
  const char* name;
  std::vector<std::string> args;
  int exitCode;
  const char* outSha256;
  const char* errSha256;
  std::map<std::string, std::string> fileSha256;  // output files written by the case
};

// The cases run in order inside one test and share one folder. missing.kss is neither copied nor
// generated, and setup never creates "nofolder", so the cases naming them follow the error paths.
// They must still write the listed files and outputs for the logs they could read.
const GoldenCase kCases[] = {
    {"summary of every form",
     {"demo.kss", "demo-grsat.kss", "demo-satnogs.txt", "demo-satnogs.json", "gen-a.kss", "gen-b.kss", "gen-c.json", "gen-cut.kss"},
     0,
     "996e18ed4e863b88d0bd99c677b49bd5592242322172a3a3450b4e0b9368d865",
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
     {}},
    {"summary with merged duplicates",
     {"--merge-duplicates", "demo.kss", "demo-grsat.kss", "demo-satnogs.txt", "demo-satnogs.json", "gen-c.json"},
     0,
     "042072dca40ad50ebff7bef3a58a5b0a95599560665b2ad68783a0c0215804b6",
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
     {}},
    {"summary with a missing log",
     {"demo.kss", "missing.kss", "gen-cut.kss"},
     1,
     "8b40d4393b27a290b4f574700070fe37e9634df050bfd17aeec6802012e5dd9a",
     "fccf468623b497e9074c7d9b5eddb3e6f4fd56ac34db5fd3b61c86f66ffe474c",
     {}},
    {"csv of the demo log",
     {"--csv", "-", "demo.kss"},
     0,
     "7affa8983ec249471c51ac81b2b46cc1a3a5c7e52984d9179e0c5c1431100833",
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
     {}},
    {"csv of every form",
     {"--csv", "-", "gen-a.kss", "demo-satnogs.txt", "gen-b.kss", "gen-c.json", "gen-cut.kss"},
     0,
     "ed3a0e909786d671eb8da92f7c1a297b062add22f711b08e0ac6a197f0855704",
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
     {}},
    {"jsonl of every form",
     {"--jsonl", "-", "demo.kss", "demo-grsat.kss", "demo-satnogs.txt", "demo-satnogs.json", "gen-b.kss", "gen-cut.kss"},
     0,
     "f0fe5661ece10b8d57d0d4e5a41168a70a01726e437193253fba78a6fa6795e7",
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
     {}},
    {"jsonl with merged duplicates",
     {"--merge-duplicates", "--jsonl", "-", "demo.kss", "demo-satnogs.txt", "demo-satnogs.json", "gen-c.json"},
     0,
     "e8d14fd9493d53fcfc511146e1cee5ebed390da98cfaedb3071e2f1c745fc8dc",
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
     {}},
    {"csv with merged duplicates",
     {"--merge-duplicates", "--csv", "-", "demo.kss", "demo-satnogs.json"},
     0,
     "f543c2e6cf599cc059069647e63ba2cc1f67fae29950d220e9d8dd6b5794ee8b",
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
     {}},
    {"tlm of the first record",
     {"--tlm", "-", "demo.kss"},
     0,
     "e7b8a1f8536685c5248911a63c712e8e04c1c5b6b3f2d7dc8ff0877f81d09280",
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
     {}},
    {"tlm of a late record",
     {"--tlm", "-", "--record", "2999", "gen-a.kss", "gen-b.kss"},
     0,
     "5b436e24464de0882ca9208ba1d1ba35347491c98111c15bed6d5c5fc81379db",
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
     {}},
    {"tlm past the last record",
     {"--tlm", "-", "--record", "100000", "demo.kss", "gen-b.kss"},
     1,
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
     "8c227c77c1e8f63a32e099c58f5294a3236d0d912e6494c46253b9475c46329e",
     {}},
    {"every output to files",
     {"--csv", "o.csv", "--jsonl", "o.jsonl", "--tlm", "o.tlm", "--record", "3001", "gen-b.kss", "gen-a.kss", "missing.kss"},
     1,
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
     "fccf468623b497e9074c7d9b5eddb3e6f4fd56ac34db5fd3b61c86f66ffe474c",
     {{"o.csv", "72beb36f04197e6ee09d0fd23a416be1695180f8e84404a591f1275c4be18889"}, {"o.jsonl", "7b35f00b85fac878fdd16a8999fa442c3995017b436e0d7935c085df09a1c4ff"}, {"o.tlm", "df3b022d5cf888233787a4440ad5fd197f67f206e73d95e9a02c3897925c0658"}}},
    {"outputs to files with a log missing",
     {"--csv", "o.csv", "--jsonl", "o.jsonl", "missing.kss", "gen-cut.kss"},
     1,
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
     "fccf468623b497e9074c7d9b5eddb3e6f4fd56ac34db5fd3b61c86f66ffe474c",
     {{"o.csv", "0d8a0285b7ff35e3ba1c8842750c48579354e76a67ba4330f611232436dcee42"}, {"o.jsonl", "a28064410a4c5f276afb1241655eb8285f1a713fb9558dea965e5312f716231e"}}},
    {"csv into a missing folder",
     {"--csv", "nofolder/o.csv", "--jsonl", "-", "demo-grsat.kss"},
     1,
     "2242bd742560086220028001707826370c91b8a4bbf26b5ed64329798c19b00e",
     "e9373c9251e0ace55ca9109af484d3f216a9748953666fa1266f1a441df73966",
     {}},
};

// Binary mode keeps every byte for hashing. A file that cannot be opened reads as an empty string,
// so a file that was never written fails only through its digest.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Truncates any file already there and writes the bytes in binary mode. Write errors are not
// reported.
void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The logs are named relative to the test folder, as the digests hold the
// names the outputs print.
class GoldenOutputsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One folder for the whole suite, named with the process id so that runs at the same time keep
    // apart.
    dir_ = fs::temp_directory_path() / ("corvane_golden_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    for (const char* sample : kSamples) fs::copy_file(fs::path(CORVANE_SAMPLES_DIR) / sample, dir_ / sample);
    for (const GeneratedLog& log : kGeneratedLogs) {
      const std::vector<std::uint8_t> bytes = logsynth::GenerateForm(log.options, log.form);
      std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      // The cut is taken before writing, and keptBytes 0 writes the generated log whole.
      if (log.keptBytes > 0) text = text.substr(0, log.keptBytes);
      WriteFile(dir_ / log.name, text);
    }
  }
  // Removes the folder together with every output file the cases left in it.
  static void TearDownTestSuite() { fs::remove_all(dir_); }
  // Running inside the folder lets the bare log names and output file names in the arguments
  // resolve there. The outputs then print the same relative names the digests were taken of.
  // TearDown restores the earlier working directory.
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override { fs::current_path(previous_); }

  // A digest that differs keeps the output beside the logs for a look and
  // tells the first line that differs from the earlier program's.
  static void ExpectDigest(const std::string& what, const std::string& bytes, const std::string& expected) {
    // The line digests are needed on both paths: a match may write them out, and a mismatch
    // compares them with the stored ones.
    const std::vector<std::string> lines = LineDigests(bytes);
    if (test::Sha256Hex(bytes) == expected) {
      // Only an output that matches its whole digest gets a line file. The file is named after the
      // label, for example "csv_of_the_demo_log.out.lines".
      if (const char* folder = std::getenv("CORVANE_GOLDEN_LINES")) WriteLineDigests(fs::path(folder) / (what + ".lines"), lines);
      return;
    }
    // The failing output is written to the temp directory, not the test folder, so it outlives
    // TearDownTestSuite. A later failure under the same name overwrites it.
    const fs::path kept = fs::temp_directory_path() / ("corvane_golden_failed_" + what);
    WriteFile(kept, bytes);
    // ADD_FAILURE does not stop the test, so the case's other digests and the later cases still
    // run. The comparison uses the line file stored in CORVANE_GOLDEN_DIR.
    ADD_FAILURE() << what << " differs from the earlier program's; it is kept in " << kept << "\n"
                  << FirstDifferentLine(bytes, lines, ReadLineDigests(fs::path(CORVANE_GOLDEN_DIR) / (what + ".lines")));
  }

  // One digest a line ("\n" ends a line; the last may have none): the first
  // 16 hexadecimal digits of its SHA-256, enough to tell lines apart.
  static std::vector<std::string> LineDigests(std::string_view bytes) {
    std::vector<std::string> digests;
    while (!bytes.empty()) {
      // Each line keeps its '\n'. For "ab\ncd", find gives 2, so "ab\n" is hashed and 3 bytes are
      // dropped. Then find gives npos and min(npos, 1) = 1, so "cd" is hashed on its own. Empty
      // bytes give no digests.
      const std::size_t end = std::min(bytes.find('\n'), bytes.size() - 1);
      digests.push_back(test::Sha256Hex(bytes.substr(0, end + 1)).substr(0, 16));
      bytes.remove_prefix(end + 1);
    }
    return digests;
  }
  static void WriteLineDigests(const fs::path& path, const std::vector<std::string>& digests) {
    // Writes one digest per line, each ended by '\n', which is the form ReadLineDigests splits
    // with getline.
    std::ofstream out(path, std::ios::binary);
    for (const std::string& digest : digests) out << digest << '\n';
  }
  static std::optional<std::vector<std::string>> ReadLineDigests(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // With no line file there is nothing to compare with. The caller is told so, rather than
    // treating the earlier output as empty.
    if (!in) return std::nullopt;
    std::vector<std::string> digests;
    for (std::string line; std::getline(in, line);) digests.push_back(line);
    return digests;
  }
  // "line N: ..." with the line the program wrote, or where one of the two ends.
  static std::string FirstDifferentLine(std::string_view bytes, const std::vector<std::string>& got,
                                        const std::optional<std::vector<std::string>>& earlier) {
    if (!earlier) return "(no line digests of the earlier program's output to compare with)";
    const std::vector<std::string>& want = *earlier;
    std::size_t line = 0;
    while (line < got.size() && line < want.size() && got[line] == want[line]) ++line;
    if (line == got.size() && line == want.size()) return "its lines are the same: the difference is in how they end";
    if (line == got.size()) return "line " + std::to_string(line + 1) + ": the output ends here, the earlier one went on";
    std::string_view text = bytes;
    // This skips `line` lines. Each of them ends in '\n', because got holds more than `line`
    // lines.
    for (std::size_t i = 0; i < line; ++i) text.remove_prefix(text.find('\n') + 1);
    // At most 300 bytes of the differing line are shown, without its newline. A last line with no
    // newline (find gives npos) is also capped at 300.
    text = text.substr(0, std::min<std::size_t>(text.find('\n'), 300));
    return "line " + std::to_string(line + 1) + (line == want.size() ? " (the earlier output ended before it)" : "") +
           " reads: " + std::string(text);
  }

  // Set once in SetUpTestSuite and shared by every test of the suite. previous_ belongs to each
  // test.
  static fs::path dir_;
  fs::path previous_;
};
fs::path GoldenOutputsTest::dir_;

// The names resolve inside the test folder because SetUp has moved there.
TEST_F(GoldenOutputsTest, GeneratedLogsAreTheRecordedOnes) {
  for (const GeneratedLog& log : kGeneratedLogs)
    EXPECT_EQ(test::Sha256Hex(ReadFile(log.name)), log.sha256)
        << log.name << ": the generator changed, so the digests below no longer apply";
}

TEST_F(GoldenOutputsTest, OutputsAreByteIdentical) {
  for (const GoldenCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Removes the files this case must write first, so that a file left by an earlier case with
    // the same name cannot pass.
    for (const auto& [file, digest] : c.fileSha256) fs::remove(file);
    std::ostringstream out, err;
    // A wrong exit code does not stop the case: its output and file digests are still checked.
    EXPECT_EQ(RunCli(c.args, {out, err}, '.'), c.exitCode);
    std::string label = c.name;
    // Spaces become underscores in the labels used for file names. For example, "tlm of a late
    // record" is checked as "tlm_of_a_late_record.out" and ".err".
    for (char& ch : label)
      if (ch == ' ') ch = '_';
    ExpectDigest(label + ".out", out.str(), c.outSha256);
    ExpectDigest(label + ".err", err.str(), c.errSha256);
    // A file's label joins the case label and the file name, for example
    // "every_output_to_files.o.csv".
    for (const auto& [file, digest] : c.fileSha256) ExpectDigest(label + "." + file, ReadFile(file), digest);
  }
}

}  // namespace
}  // namespace corvane
