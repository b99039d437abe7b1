// Several observers of one decode: a live session feeds the store's
// progress, a recording and streaming exports from the same frames.
#pragma once

#include <vector>

#include "log_decoder.h"

namespace corvane {

class ObserverList : public DecodeObserver {
 public:
  void Add(DecodeObserver* observer) {
    if (observer) observers_.push_back(observer);
  }
  bool Empty() const { return observers_.empty(); }
  void OnAddressPair(std::string_view pair) override {
    for (DecodeObserver* o : observers_) o->OnAddressPair(pair);
  }
  void OnTimeStamp(std::string_view utc) override {
    for (DecodeObserver* o : observers_) o->OnTimeStamp(utc);
  }
  void OnRecordAccepted(const TelemetryRecord& record, std::int64_t number) override {
    for (DecodeObserver* o : observers_) o->OnRecordAccepted(record, number);
  }
  void OnBetweenFrames(std::uint64_t bytesRead, std::uint64_t fileSize) override {
    for (DecodeObserver* o : observers_) o->OnBetweenFrames(bytesRead, fileSize);
  }
  void OnFileEnded(const FileSummary& summary) override {
    for (DecodeObserver* o : observers_) o->OnFileEnded(summary);
  }
  void OnFrame(const Frame& frame) override {
    for (DecodeObserver* o : observers_) o->OnFrame(frame);
  }
  void OnFrameRejected(const RejectedFrame& frame) override {
    for (DecodeObserver* o : observers_) o->OnFrameRejected(frame);
  }

 private:
  std::vector<DecodeObserver*> observers_;
};

}  // namespace corvane
