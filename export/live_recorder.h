// The recording of a TNC's stream: every frame received, every byte of it
// (foreign, rejected and overlong ones too: it is the station's log), and
// every time record inserted for a frame's reception, KISS-encoded and
// appended to corvane_YYYY-MM-DD.kss (the UTC date of reception; a new file
// after midnight) in the recording folder. Opening the recording gives the
// records that were shown live, and so does each day's file on its own: a
// new day's file starts with the pointing records still in force, written
// again.
//
// Only a KISS recording (empty, or starting with a FEND) is appended to. A
// file of that name that is anything else (another file, a symbolic link, a
// FIFO, a folder) is left alone and the frames go to the first free
// corvane_YYYY-MM-DD.1.kss, .2.kss, ... instead; the report callback is told.
//
// Each frame is written with one system call as it arrives, so a crash of
// the program loses nothing written; a thread of the recorder's own syncs
// the file to the disk right after every write without holding reception
// up, so a power cut loses at most the frames of the latest few
// milliseconds (at a beacon's pace: the frame being written).
// A file left ending in an incomplete frame (a crash) is cut back to its last
// whole frame before anything is appended (and the report callback told how
// many bytes went), and a frame written only in part (a full disk) is taken
// back, so no frame is ever joined to a broken one.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "log_decoder.h"

namespace corvane {

class LiveRecorder : public DecodeObserver {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  // Told once when writing starts failing (path, the system's reason) and
  // once when it works again (empty reason). A notice that is no failure (a
  // file not appended to, a cut) is told as a reason at once followed by
  // the empty reason of the file written to.
  using FailureReport = std::function<void(const std::string& path, const std::string& reason)>;

  // `folder` ends in "/" or is empty for the working folder; `receptionTime`
  // gives the date of each frame.
  LiveRecorder(std::string folder, Clock receptionTime, FailureReport report);
  // Where notices go (a new file beside one that is no recording, a half
  // frame cut off); without it they are told as a failure that at once
  // ends.
  using NoticeReport = std::function<void(const std::string& path, const std::string& notice)>;
  void TellNoticesTo(NoticeReport notice) { notice_ = std::move(notice); }
  ~LiveRecorder() override;
  LiveRecorder(const LiveRecorder&) = delete;
  LiveRecorder& operator=(const LiveRecorder&) = delete;

  void OnFrame(const Frame& frame) override;

  // The file of the latest frame (or of now, before the first).
  std::string CurrentPath() const;
  std::uint64_t FramesWritten() const { return framesWritten_; }
  bool Failing() const { return failing_; }

  // "corvane_YYYY-MM-DD.kss"
  static std::string FileName(std::chrono::system_clock::time_point time);

 private:
  // Opens the file for `date`; the system's reason when it cannot.
  std::string OpenFor(const std::string& date);
  // Opens `path` for appending when it is a KISS recording, cut back to its
  // last whole frame: the descriptor, or -1 and `refusal` (why it is no
  // recording to append to) or `reason` (the system's, when it failed).
  int OpenRecording(const std::string& path, std::string& refusal, std::string& reason);
  std::string Append(const std::vector<std::uint8_t>& bytes);
  void Report(const std::string& reason);
  void Tell(const std::string& path, const std::string& notice);
  // Notes a pointing record (`frameBytes_`), for a file opened anew to start with.
  void KeepInForce(const Frame& frame);

  void SyncLoop();

  std::string folder_;
  Clock receptionTime_;
  FailureReport report_;
  NoticeReport notice_;
  int fd_ = -1;
  std::string date_;
  std::string path_;  // the file written to
  bool restate_ = false;  // a file was opened: the pointing records in force go first
  std::vector<std::uint8_t> frameBytes_;  // reused: one frame's KISS bytes
  std::vector<std::uint8_t> encoded_;     // reused: what one write appends
  // The pointing records in force, KISS-encoded: [0] the latest, [k] the
  // latest that set k or more of the pointing numbers; `inForceOrder_` tells
  // them apart (0: none). Written again in the order 3, 2, 1, 0, they set
  // what the latest records set.
  std::array<std::vector<std::uint8_t>, 4> inForce_;
  std::array<std::uint64_t, 4> inForceOrder_{};
  std::uint64_t pointingRecords_ = 0;
  std::uint64_t framesWritten_ = 0;
  bool failing_ = false;

  // The syncer's share: the file to sync (its own descriptor, closed with
  // the last holder) and whether writes are waiting for a sync.
  std::mutex syncMutex_;
  std::condition_variable syncWanted_;
  std::shared_ptr<int> syncFd_;
  bool dirty_ = false;
  bool ending_ = false;
  std::thread syncer_;
};

// FEND, the command byte and content escaped, FEND: all the positions of the
// frame (`whole` of a long one), without its closing FEND.
void AppendKiss(std::vector<std::uint8_t>& out, const Frame& frame);

}  // namespace corvane
