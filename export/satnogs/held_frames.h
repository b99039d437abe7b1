// What a telemetry file already holds, so that a later fetch into it asks
// only for newer frames: the newest reception time and the frames of that
// time (the API's start is inclusive, so they come again and are skipped).
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace corvane {

struct HeldFrames {
  std::optional<std::int64_t> newestMs;  // none in an empty or missing file
  std::set<std::string> atNewest;        // FrameKey of each frame of that time
  std::string error;                     // a file that is not the API's JSON, with the reason

  // Whether `entry` (an object of a page) is one of the frames held.
  bool Holds(const nlohmann::json& entry) const;
};

// The reception time of an entry of a page, when it has one in the form.
std::optional<std::int64_t> EntryTime(const nlohmann::json& entry);
// What tells a frame apart: its time, its bytes (hex, any case) and its station.
std::string FrameKey(const nlohmann::json& entry);

HeldFrames ReadHeldFrames(const std::string& path);

}  // namespace corvane
