// Several observers of one decode: a live session feeds the store's
// progress, a recording and streaming exports from the same frames.
#pragma once

#include <vector>

#include "log_decoder.h"

namespace corvane {

// Tells each observer only the events it wants, asked when it is added.
class ObserverList : public DecodeObserver {
 public:
  void Add(DecodeObserver* observer) {
    if (observer) observers_.push_back({observer, observer->Wants()});
  }
  bool Empty() const { return observers_.empty(); }
  std::size_t Size() const { return observers_.size(); }
  // The one observer; null when there is none or there are several.
  DecodeObserver* Only() const { return observers_.size() == 1 ? observers_.front().observer : nullptr; }
  // What any of the observers wants.
  DecodeEvents Wants() const override {
    DecodeEvents wanted;
    for (const Wanting& o : observers_) wanted = wanted | o.events;
    return wanted;
  }
  void OnAddressPair(std::string_view pair) override {
    Tell(DecodeEvent::AddressPair, [&](DecodeObserver& o) { o.OnAddressPair(pair); });
  }
  void OnTimeStamp(std::string_view utc) override {
    Tell(DecodeEvent::TimeStamp, [&](DecodeObserver& o) { o.OnTimeStamp(utc); });
  }
  void OnRecordAccepted(const TelemetryRecord& record, std::int64_t number) override {
    Tell(DecodeEvent::RecordAccepted, [&](DecodeObserver& o) { o.OnRecordAccepted(record, number); });
  }
  void OnBetweenFrames(std::uint64_t bytesRead, std::uint64_t fileSize) override {
    Tell(DecodeEvent::BetweenFrames, [&](DecodeObserver& o) { o.OnBetweenFrames(bytesRead, fileSize); });
  }
  void OnFileEnded(const FileSummary& summary) override {
    Tell(DecodeEvent::FileEnded, [&](DecodeObserver& o) { o.OnFileEnded(summary); });
  }
  void OnFrame(const Frame& frame) override {
    Tell(DecodeEvent::Frame, [&](DecodeObserver& o) { o.OnFrame(frame); });
  }
  void OnFrameRejected(const RejectedFrame& frame) override {
    Tell(DecodeEvent::FrameRejected, [&](DecodeObserver& o) { o.OnFrameRejected(frame); });
  }
  void OnProgress(const ProgressStep& step) override {
    Tell(DecodeEvent::Progress, [&](DecodeObserver& o) { o.OnProgress(step); });
  }

 private:
  struct Wanting {
    DecodeObserver* observer;
    DecodeEvents events;
  };
  template <typename Call>
  void Tell(DecodeEvent event, const Call& call) {
    for (const Wanting& o : observers_)
      if (o.events.Has(event)) call(*o.observer);
  }
  std::vector<Wanting> observers_;
};

}  // namespace corvane
