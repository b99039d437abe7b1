// The JSON form of a frame export: arrays of objects with "timestamp",
// "frame" and "observer", one array per page of the API.
//
// The arrays are split into their elements here, tracking strings and
// nesting, so that every object has the line it starts on and a broken
// object is one rejected entry; each element is then read by the JSON
// library.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "frame_export.h"
#include "utc_time.h"

namespace corvane {

namespace {

// Once element_ has grown one byte past this limit it stops growing, so an oversized entry is
// rejected when it ends rather than kept whole. The scan still follows its strings and nesting to
// find where it ends.
constexpr std::size_t kMaxElementBytes = 1024 * 1024;
// Checked while scanning, before the JSON library sees the entry, so a deeply nested entry is
// rejected without being parsed.
constexpr int kMaxDepth = 64;

bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

class JsonReader : public ExportReader {
 public:
  // All scanning state lives in members, so an entry split across two Feed calls carries on where
  // the last call stopped.
  void Feed(std::span<const std::uint8_t> bytes) override {
    for (const std::uint8_t byte : bytes) Take(static_cast<char>(byte));
  }

  // After a "]" the state is BeforeArray, which ends quietly. Several arrays, one per page, can
  // therefore follow each other in one stream.
  void Finish() override {
    if (state_ == State::InElement) {
      result_.Reject(elementLine_, "the file ends inside this entry");
    } else if (state_ == State::InArray) {
      result_.Reject(line_, "the file ends before the array's \"]\"");
    }
    state_ = State::Done;
  }

 private:
  enum class State { BeforeArray, InArray, InElement, Done };

  void Take(char c) {
    // Bytes that match the byte order mark are dropped only before the first counted byte (at_
    // still 0). They are not counted in at_.
    if (at_ == 0 && bomBytes_ < 3 && c == "\xEF\xBB\xBF"[bomBytes_]) {
      ++bomBytes_;  // a byte order mark
      return;
    }
    ++at_;
    switch (state_) {
      case State::BeforeArray:
        if (c == '[') {
          state_ = State::InArray;
          // Each array starts with no element seen, so a leading "," in it is rejected.
          hadElement_ = afterComma_ = false;
        } else if (!IsJsonSpace(c)) {
          result_.Reject(line_, "not a JSON array of frames");
          state_ = State::Done;  // the rest cannot be told apart
        }
        break;
      case State::InArray:
        if (c == ']') {
          // A trailing "," is reported, but the array still closes.
          if (afterComma_) result_.Reject(line_, "no value after \",\"");
          afterComma_ = false;
          state_ = State::BeforeArray;
        } else if (c == ',') {
          // A leading or doubled "," is reported and reading goes on; only the entry count is
          // affected.
          if (afterComma_ || !hadElement_) result_.Reject(line_, "no value before \",\"");
          afterComma_ = true;
        } else if (!IsJsonSpace(c)) {
          // The element's first character goes through TakeInElement too, so an opening "{" is
          // counted in depth_.
          StartElement();
          TakeInElement(c);
        }
        break;
      case State::InElement:
        TakeInElement(c);
        break;
      case State::Done:
        break;
    }
    // The line is advanced after the byte is handled, so a newline inside an entry does not move
    // elementLine_.
    if (c == '\n') ++line_;
  }

  void StartElement() {
    state_ = State::InElement;
    element_.clear();
    // Rejections of an entry name the line its first character is on.
    elementLine_ = line_;
    depth_ = 0;
    tooDeep_ = inString_ = escaped_ = afterComma_ = false;
  }

  // For `{"a":[1,2]},` the "{" gives depth 1 and "[" depth 2. The inner "," is kept, "]" and "}"
  // bring depth back to 0, and the final "," ends the entry. A "]" at depth 0 ends both the entry
  // and the array.
  void TakeInElement(char c) {
    if (inString_) {
      if (escaped_) escaped_ = false;
      else if (c == '\\') escaped_ = true;
      else if (c == '"') inString_ = false;
    } else if (c == '"') {
      inString_ = true;
    } else if (c == '{' || c == '[') {
      // Counted on past the limit: the entry ends only where its nesting does.
      if (++depth_ > kMaxDepth) tooDeep_ = true;
    } else if ((c == '}' || c == ']') && depth_ > 0) {
      --depth_;
    } else if ((c == ',' || c == ']') && depth_ == 0) {
      EndElement();
      hadElement_ = true;
      afterComma_ = c == ',';
      state_ = c == ',' ? State::InArray : State::BeforeArray;
      return;
    }
    // Keeping one byte past the limit lets EndElement tell that the entry overflowed.
    if (element_.size() <= kMaxElementBytes) element_.push_back(c);
  }

  void EndElement() {
    if (element_.size() > kMaxElementBytes) return result_.Reject(elementLine_, "an entry longer than 1 MiB");
    if (tooDeep_) return result_.Reject(elementLine_, "an entry nested too deeply");
    // With no callback and exceptions off, bad JSON gives a discarded value instead of throwing.
    const nlohmann::json value = nlohmann::json::parse(element_, nullptr, false);
    if (value.is_discarded()) return result_.Reject(elementLine_, "not valid JSON");
    if (!value.is_object()) return result_.Reject(elementLine_, "not an object");
    const auto timestamp = value.find("timestamp");
    if (timestamp == value.end() || !timestamp->is_string())
      return result_.Reject(elementLine_, "no \"timestamp\" text");
    const std::optional<std::int64_t> ms = ParseUtc(timestamp->get_ref<const std::string&>());
    if (!ms) return result_.Reject(elementLine_, "\"timestamp\" is not an ISO 8601 UTC time");
    const auto frame = value.find("frame");
    if (frame == value.end() || !frame->is_string()) return result_.Reject(elementLine_, "no \"frame\" text");
    const auto observer = value.find("observer");
    // "observer" is optional: a missing or non-text value gives an empty station.
    const std::string station =
        observer != value.end() && observer->is_string() ? observer->get<std::string>() : std::string();
    result_.AddFrame(elementLine_, *ms, frame->get_ref<const std::string&>(), station);
  }

  State state_ = State::BeforeArray;
  std::string element_;
  std::uint64_t line_ = 1;
  std::uint64_t elementLine_ = 1;
  std::uint64_t at_ = 0;
  int bomBytes_ = 0;
  int depth_ = 0;
  bool tooDeep_ = false, inString_ = false, escaped_ = false;
  bool hadElement_ = false, afterComma_ = false;
};

}  // namespace

std::unique_ptr<ExportReader> MakeExportJsonReader() { return std::make_unique<JsonReader>(); }

}  // namespace corvane
