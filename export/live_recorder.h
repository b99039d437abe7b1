// The recording of a TNC's stream: every frame received (foreign and
// rejected ones too: it is the station's log) and every time record inserted
// for a frame's reception, KISS-encoded and appended to
// corvane_YYYY-MM-DD.kss (the UTC date of reception; a new file after
// midnight) in the recording folder. Opening the recording gives the records
// that were shown live.
//
// Each frame is written with one system call as it arrives, so a crash of
// the program loses nothing written; a thread of the recorder's own syncs
// the file to the disk right after every write without holding reception
// up, so a power cut loses at most the frames of the latest few
// milliseconds (at a beacon's pace: the frame being written).
// A file left ending in an incomplete frame (a crash) is cut back to its last
// whole frame before anything is appended, and a frame written only in part
// (a full disk) is taken back, so no frame is ever joined to a broken one.
#pragma once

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
  // once when it works again (empty reason).
  using FailureReport = std::function<void(const std::string& path, const std::string& reason)>;

  // `folder` ends in "/" or is empty for the working folder; `receptionTime`
  // gives the date of each frame.
  LiveRecorder(std::string folder, Clock receptionTime, FailureReport report);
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
  std::string Append(const std::vector<std::uint8_t>& bytes);
  void Report(const std::string& reason);

  void SyncLoop();

  std::string folder_;
  Clock receptionTime_;
  FailureReport report_;
  int fd_ = -1;
  std::string date_;
  std::vector<std::uint8_t> encoded_;  // reused: one frame's bytes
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

// FEND, the command byte and content escaped, FEND: the positions a frame
// stored, without its closing FEND.
void AppendKiss(std::vector<std::uint8_t>& out, const Frame& frame);

}  // namespace corvane
