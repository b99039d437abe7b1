// The one place a decode is assembled: sources, the decoder and what hears
// it. The command line's batch and live runs, the window's Open and the
// window's live session each describe what they want in a PipelinePlan and
// run a Pipeline on the thread they choose.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "file_summary.h"
#include "live_clock.h"
#include "live_recorder.h"
#include "log_decoder.h"
#include "records.h"
#include "tcp_source.h"

namespace corvane {

// What a pipeline reads: files one after another, a log still being
// written, or a KISS TNC's TCP stream.
struct PipelineSource {
  enum class Kind { Files, FollowedLog, Tnc };
  Kind kind = Kind::Files;
  std::vector<std::string> files;  // Files: decoded in this order
  std::string followedLog;         // FollowedLog
  std::string host;                // Tnc
  int port = 0;                    // Tnc
  std::string name;                // Tnc: the records' file name; "host:port" when empty
  // Tnc: record the stream in this folder (ending in "/", or empty for the
  // working folder); no recording when not set.
  std::optional<std::string> recordingFolder;
};

// What the caller hears besides the observers, all on the pipeline's thread.
struct PipelineHooks {
  ConnectionListener* connection = nullptr;        // Tnc
  LiveRecorder::FailureReport recordingReport;     // Tnc with a recording
  LiveRecorder::NoticeReport recordingNotice;      // Tnc with a recording
  std::function<void(const std::string& how)> startedOver;  // FollowedLog: cut or replaced
  std::function<void(const std::string& path)> fileStarted;  // Files: before each
  // Files: after each, its summary; false stops before the next file.
  std::function<bool(const FileSummary&)> fileEnded;
};

struct PipelinePlan {
  PipelineSource source;
  // Hear every frame as it is decoded: progress, the frames not decoded, a
  // window's live view.
  std::vector<DecodeObserver*> observers;
  // Outputs of records. Without merging they hear the records as decoded;
  // with merging the store replays its records into them once every input
  // is decoded, since a record can still gain a station until then.
  std::vector<DecodeObserver*> recordOutputs;
  // The records are kept here when set. Merged records reach the record
  // outputs from it: a merged decode without a store only counts.
  Records* store = nullptr;
  bool mergeDuplicates = false;
  // Nothing but the counts is wanted: a big KISS log is counted on two cores.
  bool countOnly = false;
  std::atomic<bool>* stop = nullptr;  // the pipeline's own when null
  std::shared_ptr<LiveClock> clock;   // live inputs; the system's when null
  PipelineHooks hooks;
};

class Pipeline {
 public:
  // Throws std::invalid_argument for a merged decode with record outputs
  // but no store.
  explicit Pipeline(PipelinePlan plan);
  ~Pipeline();
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  // Decodes until the inputs end (live ones: until a stop is asked for) and
  // hands the records to the outputs; the summary of every input.
  std::vector<FileSummary> Run();
  // Records accepted so far by a pipeline without a store.
  std::int64_t UnstoredRecords() const { return decoder_.UnstoredRecords(); }
  // Where the recording goes now (Tnc with a recording).
  std::string RecordingPath() const;

 private:
  class Fanout;
  std::vector<FileSummary> RunFiles();
  FileSummary RunFollowed();
  FileSummary RunTnc();
  void Replay();

  PipelinePlan plan_;
  std::atomic<bool> ownStop_{false};
  std::atomic<bool>& stop_;
  std::unique_ptr<Fanout> fanout_;
  LogDecoder decoder_;
  std::unique_ptr<class LoggedFrames> loggedFrames_;  // a merged decode without a store
  std::unique_ptr<class DuplicateMerger> merger_;
  std::unique_ptr<LiveRecorder> recorder_;
};

}  // namespace corvane
