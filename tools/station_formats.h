// The generated log as other ground-station software records it:
// gr-satellites' KISS files, where every frame follows a command-9 frame of
// its reception time (8 bytes, milliseconds since 1970, most significant
// first), and SatNOGS DB's frame exports, as text lines
// "YYYY-MM-DD HH:MM:SS|HEX||STATION" or as a JSON array of the API's
// objects, both newest first. In the exports a second station hears some of
// the spacecraft's frames too, a moment later.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "logsynth.h"

namespace corvane::logsynth {

enum class OutputForm { Kiss, GrSatellitesKiss, ExportText, ExportJson };

// The log of `options` in `form`: the same frames, without pointing records
// in the other forms.
std::vector<std::uint8_t> GenerateForm(const LogOptions& options, OutputForm form);

// The reception time of gr-satellites' time stamp frame, as its 8 bytes.
std::vector<std::uint8_t> TimeStampContent(std::uint64_t unixMs);

}  // namespace corvane::logsynth
