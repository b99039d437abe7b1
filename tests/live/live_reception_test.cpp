#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "input_feed.h"
#include "decode_order.h"
#include "file_source.h"
#include "followed_file_source.h"
#include "kiss_encoder.h"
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
bool IsReceptionStamp(std::string_view utc) {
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

Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Frames fed to a recorder as a TNC's stream, all at `time`: what it reported.
std::vector<std::string> Record(const fs::path& folder, std::chrono::system_clock::time_point time, const Bytes& stream) {
  std::vector<std::string> reports;
  LiveRecorder recorder(folder.string() + "/", [&] { return time; },
                        [&](const std::string& path, const std::string& reason) { reports.push_back(path + ": " + reason); });
  LogDecoder decoder(&recorder);
  InputFeed feed(decoder, "tnc", InputForm::Kiss);
  feed.Feed(stream);
  feed.End();
  return reports;
}

// Every byte of every frame is recorded, however long the frame: the
// recording of a stream of whole frames is that stream.
TEST(Recording, KeepsEveryByteOfLongFrames) {
  ScratchFolder folder;
  const auto time = UtcTime(2026, 12, 13, 10, 0, 0, 0);
  Bytes stream;
  for (const std::size_t length : {510u, 511u, 512u, 513u, 1026u, 2017u, 70000u}) {
    Bytes content(length);
    for (std::size_t i = 0; i < length; ++i) content[i] = static_cast<std::uint8_t>(i * 37 + length);  // FEND and FESC too
    AppendKissFrame(stream, length % 2 == 0 ? 0x00 : 0x10, content);
  }
  const Bytes record = FirstRecordFrame();
  stream.insert(stream.end(), record.begin(), record.end());
  EXPECT_TRUE(Record(folder.Path(), time, stream).empty());
  const Bytes recorded = ReadBytes(folder.Path() / "corvane_2026-12-13.kss");
  EXPECT_EQ(recorded.size(), stream.size());
  EXPECT_TRUE(recorded == stream);
}

// A day file that is no KISS recording is left as it is: the frames go to
// the first free corvane_YYYY-MM-DD.N.kss, and the report says why and where.
TEST(Recording, NeverWritesIntoAFileThatIsNoRecording) {
  const auto time = UtcTime(2026, 12, 13, 10, 0, 0, 0);
  const Bytes frame = FirstRecordFrame();
  struct Case {
    const char* what;
    std::function<void(const fs::path& dayFile)> make;
    const char* why;
    const char* writtenTo;
  };
  const Case cases[] = {
      {"a text", [](const fs::path& f) { WriteFile(f, Bytes{'n', 'o', 't', 'e', 's', '\n'}); },
       "not a KISS recording (it does not start with a FEND)", "corvane_2026-12-13.1.kss"},
      {"a symbolic link to a recording",
       [&](const fs::path& f) {
         WriteFile(f.parent_path() / "elsewhere.kss", Joined({frame, Bytes{kFend, 0x00, 'x'}}));
         fs::create_symlink(f.parent_path() / "elsewhere.kss", f);
       },
       "a symbolic link", "corvane_2026-12-13.1.kss"},
      {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, "not a regular file",
       "corvane_2026-12-13.1.kss"},
      {"a folder", [](const fs::path& f) { fs::create_directory(f); }, "a folder", "corvane_2026-12-13.1.kss"},
      {"a text, and a text as .1",
       [](const fs::path& f) {
         WriteFile(f, Bytes{'a'});
         WriteFile(f.parent_path() / "corvane_2026-12-13.1.kss", Bytes{'b'});
       },
       "not a KISS recording (it does not start with a FEND)", "corvane_2026-12-13.2.kss"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    const fs::path dayFile = folder.Path() / "corvane_2026-12-13.kss";
    c.make(dayFile);
    std::map<std::string, Bytes> before;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
      if (entry.is_regular_file()) before[entry.path().string()] = ReadBytes(entry.path());
    const std::vector<std::string> reports = Record(folder.Path(), time, Joined({frame, frame}));
    const fs::path target = folder.Path() / c.writtenTo;
    ASSERT_EQ(reports, (std::vector<std::string>{dayFile.string() + ": " + c.why + ": recording to " + target.string() + " instead",
                                                 target.string() + ": "}));
    EXPECT_TRUE(ReadBytes(target) == Joined({frame, frame}));
    std::map<std::string, Bytes> after;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
      if (entry.is_regular_file() && entry.path() != target) after[entry.path().string()] = ReadBytes(entry.path());
    EXPECT_TRUE(after == before);  // the files that were there are as they were
  }
}

// Each day's file decodes on its own to the records shown live: a new day's
// file starts with the pointing records in force, written again, also when
// the latest one set only the time and an earlier one the pointing numbers.
TEST(Recording, EachDaysFileDecodesAloneToTheLiveRecords) {
  ScratchFolder folder;
  const Bytes data = FirstRecordFrame();
  auto now = UtcTime(2026, 12, 13, 23, 59, 58, 0);
  LiveRecorder recorder(folder.Path().string() + "/", [&] { return now; },
                        [](const std::string& path, const std::string& reason) { FAIL() << path << ": " << reason; });
  Records live;
  LogDecoder decoder(live, &recorder);
  decoder.StampReceptionTimes([&] { return now; });
  InputFeed feed(decoder, "tnc", InputForm::Kiss);
  const std::pair<std::chrono::system_clock::time_point, Bytes> stream[] = {
      {UtcTime(2026, 12, 13, 23, 59, 58, 0), KissOf(9, "Time: 2026-12-13 23:59:58.000 UTC;181.5;12.25;87")},
      {UtcTime(2026, 12, 13, 23, 59, 58, 500), data},
      {UtcTime(2026, 12, 13, 23, 59, 59, 0), KissOf(9, "Time: 2026-12-13 23:59:59.000 UTC")},
      {UtcTime(2026, 12, 14, 0, 0, 1, 0), data},  // no stamp of its own: the pointing record before is its
      {UtcTime(2026, 12, 14, 0, 0, 2, 0), data},  // a reception stamp
  };
  for (const auto& [time, frame] : stream) {
    now = time;
    feed.Feed(frame);
  }
  feed.End();
  ASSERT_EQ(live.RecordCount(), 3);
  ASSERT_EQ(live.At(2).Utc(), " 2026-12-13 23:59:59.000 UTC");
  ASSERT_EQ(live.At(2).Azimuth(), 181.5);
  Records days;  // each file decoded on its own, into one store
  for (const auto& [day, records] : {std::pair{"corvane_2026-12-13.kss", 1}, std::pair{"corvane_2026-12-14.kss", 2}}) {
    Records alone;
    DecodeFile(LogDecoder(alone), (folder.Path() / day).string());
    DecodeFile(LogDecoder(days), (folder.Path() / day).string());
    EXPECT_EQ(alone.RecordCount(), records) << day;
  }
  ExpectSameRecords(days, live, true);
}

// A TNC that vanishes without closing is probed after a minute of silence,
// every 10 s, and given up after six unanswered probes.
TEST(TncStream, ConnectionIsProbedWhenTheTncFallsSilent) {
  FakeTnc tnc;
  tnc.Serve({{Bytes{kFend}}, /*closeAtEnd=*/false});
  FakeClock clock(UtcTime(2026, 12, 13, 10, 0, 0, 0));
  TcpSource source("127.0.0.1", tnc.Port(), clock);
  std::array<std::uint8_t, 16> buffer{};
  const std::atomic<bool> stop{false};
  ASSERT_EQ(source.Read(buffer, stop).status, ReadResult::Status::Data);
  ASSERT_GE(source.Socket(), 0);
  struct Option {
    const char* name;
    int level, option, value;
  };
  for (const Option& o : {Option{"SO_KEEPALIVE", SOL_SOCKET, SO_KEEPALIVE, 1}, Option{"TCP_KEEPIDLE", IPPROTO_TCP, TCP_KEEPIDLE, 60},
                          Option{"TCP_KEEPINTVL", IPPROTO_TCP, TCP_KEEPINTVL, 10}, Option{"TCP_KEEPCNT", IPPROTO_TCP, TCP_KEEPCNT, 6}}) {
    int value = -1;
    socklen_t length = sizeof value;
    ASSERT_EQ(::getsockopt(source.Socket(), o.level, o.option, &value, &length), 0) << o.name;
    EXPECT_EQ(value, o.value) << o.name;
  }
}

// A recording left ending in half a frame (a crash) is cut back to its last
// whole frame before the next is appended, and told with the bytes cut; a
// folder that cannot be written is reported once with the path and the reason.
TEST(Recording, AppendsAfterWholeFramesOnlyAndReportsAFolderItCannotWrite) {
  ScratchFolder folder;
  const auto time = UtcTime(2026, 12, 13, 10, 0, 0, 0);
  const fs::path file = folder.Path() / "corvane_2026-12-13.kss";
  const Bytes frame = FirstRecordFrame();
  WriteFile(file, Joined({frame, Bytes(frame.begin(), frame.begin() + 200)}));
  // The half frame's opening FEND stays: the next frame's content follows it.
  EXPECT_EQ(Record(folder.Path(), time, frame),
            (std::vector<std::string>{file.string() + ": cut off the last 199 bytes, a frame written only in part, before appending",
                                      file.string() + ": "}));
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

// A log written in pieces while it is followed, then cut short, replaced or
// written anew and longer (as `cp` does) while the reader waits: the records
// are those of the two files decoded one after the other, with their own
// pointing records, and the start over is told. A frame the old file left
// unfinished is dropped, not joined to the new file's first bytes.
TEST(FollowedLog, DecodesWhatIsAppendedAndStartsOverWhenTruncatedReplacedOrRewritten) {
  enum class How { Truncated, Replaced, RewrittenLonger };
  struct Case {
    How how;
    const char* told;
    std::uint64_t newRecords;
    std::size_t oldCutBytes;  // the old file ends this far into its last frame
  };
  for (const Case& c : {Case{How::Truncated, "truncated", 25, 0}, Case{How::Replaced, "replaced", 25, 0},
                        Case{How::RewrittenLonger, "rewritten", 74, 40}}) {
    SCOPED_TRACE(c.told);
    ScratchFolder folder;
    const fs::path path = folder.Path() / "pass.kss";
    Bytes log1 = Joined(LogFrames(40, true, 5));
    log1.resize(log1.size() - c.oldCutBytes);
    const Bytes log2 = Joined(LogFrames(c.newRecords, true, 6));
    std::int64_t log1Records = 0;
    Records expected;
    for (const Bytes* log : std::array<const Bytes*, 2>{&log1, &log2}) {
      WriteFile(folder.Path() / "whole.kss", *log);
      DecodeFile(LogDecoder(expected), (folder.Path() / "whole.kss").string());
      if (log == &log1) log1Records = expected.RecordCount();
    }

    WriteFile(path, Bytes(log1.begin(), log1.begin() + 1000));
    SystemClock clock;
    FollowedFileSource source(path.string(), clock);
    ASSERT_TRUE(source.IsOpen()) << source.Error();
    std::mutex toldMutex;
    std::vector<std::string> told;
    source.OnStartOver([&](const std::string& how) {
      const std::lock_guard lock(toldMutex);
      told.push_back(how);
    });
    Records live;
    LiveDecode decode(live, source);
    for (const Bytes& piece : CutIntoPieces(Bytes(log1.begin() + 1000, log1.end()), 7)) {
      WriteFile(path, piece, std::ios::app);
      std::this_thread::sleep_for(milliseconds(piece.size() % 5));
    }
    ASSERT_TRUE(WaitFor([&] { return live.RecordCount() == log1Records; })) << live.RecordCount();
    std::this_thread::sleep_for(milliseconds(20));  // the reader has read the rest and waits
    if (c.how == How::Replaced) {
      WriteFile(folder.Path() / "new.kss", log2);
      fs::rename(folder.Path() / "new.kss", path);
    } else {
      WriteFile(path, log2);
    }
    ASSERT_TRUE(WaitFor([&] { return live.RecordCount() == expected.RecordCount(); })) << live.RecordCount();
    std::this_thread::sleep_for(milliseconds(150));  // nothing more may come
    EXPECT_TRUE(decode.Stop().stopped);
    ExpectSameRecords(live, expected, true);
    const std::lock_guard lock(toldMutex);
    ASSERT_EQ(told.size(), 1u);
    // Written anew, the file may be seen between the cut and the new bytes.
    if (c.how == How::RewrittenLonger) {
      EXPECT_TRUE(told[0] == "rewritten" || told[0] == "truncated") << told[0];
    } else {
      EXPECT_EQ(told[0], c.told);
    }
  }
}

}  // namespace
}  // namespace corvane::test
