#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>

#include "input_feed.h"
#include "decode_order.h"
#include "file_source.h"
#include "followed_file_source.h"
#include "live_fixture.h"
#include "live_recorder.h"
#include "observer_list.h"
#include "tcp_source.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

Bytes KissOf(std::uint8_t command, std::string_view text) {
  Bytes frame(text.size() + 3, kFend);
  frame[1] = command;
  std::copy(text.begin(), text.end(), frame.begin() + 2);
  return frame;
}

class ScratchFolder {
 public:
  ScratchFolder() : path_(fs::temp_directory_path() / ("corvane_live_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

void WriteFile(const fs::path& path, const Bytes& bytes, std::ios::openmode mode = std::ios::trunc) {
  std::ofstream(path, std::ios::binary | std::ios::out | mode)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool IsRecord(const Bytes& frame) {
  Records records;
  LogDecoder decoder(records);
  InputFeed feed(decoder, "one frame", InputForm::Kiss);
  feed.Feed(frame);
  feed.End();
  return records.RecordCount() == 1;
}

Bytes FirstRecordFrame() {
  for (const Bytes& frame : LogFrames(5, false))
    if (IsRecord(frame)) return frame;
  return {};
}

// A TNC's frames get the reception time of their closing FEND unless the
// stream itself sent a pointing record since the previous frame; a pointing
// record of the stream keeps its numbers, which the inserted ones leave alone.
TEST(ReceptionStamps, InsertedBeforeEveryFrameWithoutAPointingRecordOfItsOwn) {
  const Bytes data = FirstRecordFrame();
  const Bytes foreign = KissOf(0, "junk between frames");
  struct Step {
    Bytes frame;
    const char* utc;  // of the record it makes, or nullptr when it makes none
    double azimuth;
  };
  const Step steps[] = {
      {data, " 2026-12-13 23:59:59.998 UTC", 0},
      {KissOf(9, "Time: 2026-12-13 22:00:00.000 UTC;181.5;12.25;87"), nullptr, 0},
      {data, " 2026-12-13 22:00:00.000 UTC", 181.5},
      {data, " 2026-12-13 23:59:59.999 UTC", 181.5},
      {foreign, nullptr, 0},  // stamped too: the next frame gets a stamp of its own
      {data, " 2026-12-14 00:00:00.001 UTC", 181.5},
      {KissOf(9, "no time here"), nullptr, 0},
      {data, "", 181.5},
  };
  Records records;
  LogDecoder decoder(records);
  FakeClock clock(UtcTime(2026, 12, 13, 23, 59, 59, 998));
  decoder.StampReceptionTimes([&] { return clock.Now(); });
  InputFeed feed(decoder, "tnc", InputForm::Kiss);
  std::vector<std::pair<std::string, double>> expected;
  for (const Step& step : steps) {
    feed.Feed(step.frame);
    if (step.utc) expected.emplace_back(step.utc, step.azimuth);
  }
  const FileSummary summary = feed.End();
  ASSERT_EQ(records.RecordCount(), static_cast<std::int64_t>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(records.At(static_cast<std::int64_t>(i) + 1).Utc(), expected[i].first) << "record " << i + 1;
    EXPECT_EQ(records.At(static_cast<std::int64_t>(i) + 1).Azimuth(), expected[i].second) << "record " << i + 1;
  }
  EXPECT_EQ(summary.pointingRecords, 2u + 4u);  // the stream's two and four inserted
}

// " YYYY-MM-DD HH:MM:SS.mmm UTC"
bool IsReceptionStamp(const std::string& utc) {
  const std::string form = " 0000-00-00 00:00:00.000 UTC";
  if (utc.size() != form.size()) return false;
  for (std::size_t i = 0; i < form.size(); ++i)
    if (form[i] == '0' ? !std::isdigit(static_cast<unsigned char>(utc[i])) : utc[i] != form[i]) return false;
  return true;
}

class EventLog : public ConnectionListener {
 public:
  void OnConnecting() override { Add("connecting"); }
  void OnConnected() override { Add("connected"); }
  void OnRetrying(const std::string& reason, milliseconds pause) override {
    Add("retry " + std::to_string(pause.count()) + " " + reason);
  }
  std::vector<std::string> Events() {
    const std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  void Add(std::string event) {
    const std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  std::mutex mutex_;
  std::vector<std::string> events_;
};

// Some printable bytes, which the reader takes for a frame of their own.
Bytes Garbage(std::size_t i) {
  Bytes junk(1 + i % 23);
  for (std::size_t k = 0; k < junk.size(); ++k) junk[k] = static_cast<std::uint8_t>('A' + (i + k) % 26);
  junk.push_back(kFend);
  return junk;
}


// The whole way of a TNC's stream: refused at first (pauses 1 s doubling to
// 30 s), then frames in pieces of 1 byte to 64 KiB with garbage between
// them, a connection closed in the middle of a frame (which must not become
// a record nor spoil the next connection's first frame) and a reconnect
// after 1 s. The records are those of the same frames read from a file,
// each with its reception time, and the recording reopens to them exactly,
// across midnight.
TEST(TncStream, RecordsAsFromAFileAcrossPiecesGarbageAndAReconnect) {
  ScratchFolder folder;
  const std::vector<Bytes> frames = LogFrames(300, false);
  std::size_t cut = frames.size() / 2;
  while (!IsRecord(frames[cut])) ++cut;

  Bytes first, second{kFend}, complete;  // `complete`: what a file of the frames that arrived whole holds
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (i == cut) continue;
    Bytes& into = i < cut ? first : second;
    into.insert(into.end(), frames[i].begin(), frames[i].end());
    const Bytes junk = Garbage(i);
    into.insert(into.end(), junk.begin(), junk.end());
  }
  const Bytes longFrame = [] {
    Bytes frame(3000, 'x');
    frame.front() = kFend;
    frame.back() = kFend;
    return frame;
  }();
  second.insert(second.end(), longFrame.begin(), longFrame.end());
  complete = first;
  complete.insert(complete.end(), second.begin(), second.end());
  Bytes cutConnection = first;
  cutConnection.insert(cutConnection.end(), frames[cut].begin(), frames[cut].end() - 1);  // all but its closing FEND

  FakeTnc tnc(/*listenNow=*/false);
  std::vector<Bytes> pieces;
  for (std::size_t i = 0; i < 400; ++i) pieces.push_back({cutConnection[i]});  // one byte at a time
  for (Bytes& piece : CutIntoPieces(Bytes(cutConnection.begin() + 400, cutConnection.end()), 1))
    pieces.push_back(std::move(piece));
  tnc.Serve({pieces, true, std::chrono::microseconds(200)});
  tnc.Serve({CutIntoPieces(second, 2), false, std::chrono::microseconds(200)});

  FakeClock clock(UtcTime(2026, 12, 13, 23, 59, 58, 0));
  int pauses = 0;
  clock.onSleep = [&] {
    ++pauses;
    if (pauses == 7) tnc.Listen();
    if (pauses == 8) clock.JumpTo(UtcTime(2026, 12, 14, 0, 0, 0, 0));  // the reconnect comes after midnight
  };
  EventLog events;
  TcpSource source("127.0.0.1", tnc.Port(), clock, &events);
  std::vector<std::string> failures;
  LiveRecorder recorder(folder.Path().string() + "/", [&] { return source.LastArrival(); },
                        [&](const std::string& path, const std::string& reason) { failures.push_back(path + reason); });

  Records expected;
  {
    LogDecoder decoder(expected);
    decoder.StampReceptionTimes([] { return std::chrono::system_clock::time_point{}; });
    WriteFile(folder.Path() / "complete.bin", complete);
    FileSource file((folder.Path() / "complete.bin").string());
    const std::atomic<bool> stop{false};
    DecodeSource(decoder, file, "file", stop);
    fs::remove(folder.Path() / "complete.bin");
  }
  Records live;
  {
    LiveDecode decode(live, source, &recorder, [&] { return source.LastArrival(); });
    ASSERT_TRUE(WaitFor([&] { return tnc.AllSent() && live.RecordCount() >= expected.RecordCount(); }))
        << live.RecordCount() << " of " << expected.RecordCount();
    std::this_thread::sleep_for(milliseconds(50));  // nothing more may come
    EXPECT_TRUE(decode.Stop().stopped);
  }
  ExpectSameRecords(live, expected, false);
  for (std::int64_t n = 1; n <= live.RecordCount(); ++n) {
    ASSERT_TRUE(IsReceptionStamp(live.At(n).Utc())) << live.At(n).Utc();
    if (n > 1) {
      ASSERT_LE(live.At(n - 1).Utc(), live.At(n).Utc());
    }
  }

  const std::vector<milliseconds> expectedPauses = {milliseconds(1000),  milliseconds(2000),  milliseconds(4000),
                                            milliseconds(8000),  milliseconds(16000), milliseconds(30000),
                                            milliseconds(30000), milliseconds(1000)};
  EXPECT_EQ(clock.Pauses(), expectedPauses);
  const std::vector<std::string> seen = events.Events();
  ASSERT_EQ(seen.size(), 19u);  // 7 refused, connected, lost, connected again
  EXPECT_EQ(seen[0], "connecting");
  EXPECT_EQ(seen[1], "retry 1000 Connection refused");
  EXPECT_EQ(seen[13], "retry 30000 Connection refused");
  EXPECT_EQ(seen[15], "connected");
  EXPECT_EQ(seen[16], "retry 1000 the TNC closed the connection");
  EXPECT_EQ(seen[18], "connected");

  EXPECT_TRUE(failures.empty());
  std::vector<std::string> recordings;
  for (const auto& entry : fs::directory_iterator(folder.Path())) recordings.push_back(entry.path().string());
  ASSERT_EQ(DecodeOrder(recordings), (std::vector<std::string>{(folder.Path() / "corvane_2026-12-13.kss").string(),
                                                               (folder.Path() / "corvane_2026-12-14.kss").string()}));
  Records reopened;
  for (const std::string& path : DecodeOrder(recordings)) DecodeFile(LogDecoder(reopened), path);
  ExpectSameRecords(live, reopened, true);
}

// A recording left ending in half a frame (a crash) is cut back to its last
// whole frame before the next is appended, and a folder that cannot be
// written is reported once with the path and the reason.
TEST(Recording, AppendsAfterWholeFramesOnlyAndReportsAFolderItCannotWrite) {
  ScratchFolder folder;
  const auto time = UtcTime(2026, 12, 13, 10, 0, 0, 0);
  const fs::path file = folder.Path() / "corvane_2026-12-13.kss";
  const Bytes frame = FirstRecordFrame();
  WriteFile(file, Joined({frame, Bytes(frame.begin(), frame.begin() + 200)}));
  {
    LiveRecorder recorder(folder.Path().string() + "/", [&] { return time; },
                          [](const std::string& path, const std::string& reason) { FAIL() << path << ": " << reason; });
    Records records;
    LogDecoder decoder(records, &recorder);
    InputFeed feed(decoder, "tnc", InputForm::Kiss);
    feed.Feed(frame);
    feed.End();
  }
  Records reopened;
  const FileSummary summary = DecodeFile(LogDecoder(reopened), file.string());
  EXPECT_EQ(reopened.RecordCount(), 2);
  EXPECT_EQ(summary.frames, 2u);

  std::vector<std::string> reports;
  LiveRecorder recorder((folder.Path() / "missing").string() + "/", [&] { return time; },
                        [&](const std::string& path, const std::string& reason) { reports.push_back(path + ": " + reason); });
  Records records;
  LogDecoder decoder(records, &recorder);
  InputFeed feed(decoder, "tnc", InputForm::Kiss);
  feed.Feed(Joined({frame, frame, frame}));
  feed.End();
  EXPECT_EQ(records.RecordCount(), 3);  // reception goes on
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], (folder.Path() / "missing" / "corvane_2026-12-13.kss").string() + ": No such file or directory");
}

// A log written in pieces while it is followed, then cut short or replaced
// and written anew: the records are those of the two files decoded one
// after the other, with their own pointing records.
TEST(FollowedLog, DecodesWhatIsAppendedAndStartsOverWhenTruncatedOrReplaced) {
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replaced" : "truncated");
    ScratchFolder folder;
    const fs::path path = folder.Path() / "pass.kss";
    const Bytes log1 = Joined(LogFrames(40, true, 5));
    const Bytes log2 = Joined(LogFrames(25, true, 6));
    Records expected;
    for (const Bytes* log : {&log1, &log2}) {
      WriteFile(folder.Path() / "whole.kss", *log);
      DecodeFile(LogDecoder(expected), (folder.Path() / "whole.kss").string());
    }
    Records firstOnly;
    DecodeFile(LogDecoder(firstOnly), (folder.Path() / "whole.kss").string());  // log2's records
    const std::int64_t log1Records = expected.RecordCount() - firstOnly.RecordCount();

    WriteFile(path, Bytes(log1.begin(), log1.begin() + 1000));
    SystemClock clock;
    FollowedFileSource source(path.string(), clock);
    ASSERT_TRUE(source.IsOpen()) << source.Error();
    Records live;
    LiveDecode decode(live, source);
    for (const Bytes& piece : CutIntoPieces(Bytes(log1.begin() + 1000, log1.end()), 7)) {
      WriteFile(path, piece, std::ios::app);
      std::this_thread::sleep_for(milliseconds(piece.size() % 5));
    }
    ASSERT_TRUE(WaitFor([&] { return live.RecordCount() == log1Records; })) << live.RecordCount();
    if (replace) {
      WriteFile(folder.Path() / "new.kss", log2);
      fs::rename(folder.Path() / "new.kss", path);
    } else {
      WriteFile(path, log2);
    }
    ASSERT_TRUE(WaitFor([&] { return live.RecordCount() == expected.RecordCount(); })) << live.RecordCount();
    EXPECT_TRUE(decode.Stop().stopped);
    ExpectSameRecords(live, expected, true);
  }
}

}  // namespace
}  // namespace corvane::test
