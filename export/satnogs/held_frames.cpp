/*
 * Reads a saved telemetry file as a run of JSON arrays (pages) written one after another. It keeps
 * the newest "timestamp" found and the FrameKey of every entry at exactly that time, and Holds
 * then tells whether a freshly fetched entry is one of those. A missing file gives an empty result
 * with no error.
 */
#include "satnogs/held_frames.h"

#include <cerrno>
#include <fstream>

#include <nlohmann/json.hpp>

#include "system_reason.h"
#include "utc_time.h"

namespace corvane {

namespace {

std::string Text(const nlohmann::json& entry, const char* name) {
  const auto found = entry.find(name);
  if (found == entry.end()) return {};
  // A value that is not a string is keyed by its JSON text, so a numeric station id still tells
  // frames apart.
  return found->is_string() ? found->get<std::string>() : found->dump();
}

}  // namespace

std::optional<std::int64_t> EntryTime(const nlohmann::json& entry) {
  if (!entry.is_object()) return std::nullopt;
  const auto found = entry.find("timestamp");
  if (found == entry.end() || !found->is_string()) return std::nullopt;
  return ParseUtc(found->get<std::string>());
}

std::string FrameKey(const nlohmann::json& entry) {
  // Upper-casing makes "0a1b" and "0A1B" one key; an entry without a readable time gets -1 in its
  // key.
  std::string hex = Text(entry, "frame");
  for (char& c : hex)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  const std::optional<std::int64_t> time = EntryTime(entry);
  return std::to_string(time.value_or(-1)) + "|" + hex + "|" + Text(entry, "observer") + "|" +
         Text(entry, "station_id");
}

bool HeldFrames::Holds(const nlohmann::json& entry) const {
  const std::optional<std::int64_t> time = EntryTime(entry);
  return time && newestMs && *time == *newestMs && atNewest.contains(FrameKey(entry));
}

HeldFrames ReadHeldFrames(const std::string& path) {
  HeldFrames held;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (errno != ENOENT) held.error = path + ": " + SystemReason(errno);
    return held;
  }
  try {
    // Blanks are skipped first, so whitespace between or after pages ends the loop instead of
    // failing a parse.
    while ((in >> std::ws).peek() != std::char_traits<char>::eof()) {
      nlohmann::json page;
      in >> page;
      if (!page.is_array()) {
        held.error = path + ": not the JSON of SatNOGS DB's telemetry API (a value that is not an array)";
        return held;
      }
      for (const nlohmann::json& entry : page) {
        const std::optional<std::int64_t> time = EntryTime(entry);
        if (!time) continue;
        // A newer time drops the keys gathered for the older one.
        if (!held.newestMs || *time > *held.newestMs) {
          held.newestMs = *time;
          held.atNewest.clear();
        }
        if (*time == *held.newestMs) held.atNewest.insert(FrameKey(entry));
      }
    }
  } catch (const nlohmann::json::exception& e) {
    held.error = path + ": not the JSON of SatNOGS DB's telemetry API (" + e.what() + ")";
  }
  return held;
}

}  // namespace corvane
