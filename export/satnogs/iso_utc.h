// UTC times as the SatNOGS DB API and SiDS write them.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// "YYYY-MM-DDTHH:MM:SS.mmmZ"; without ".mmm" for whole seconds unless
// `alwaysMilliseconds`.
std::string IsoUtc(std::int64_t unixMs, bool alwaysMilliseconds = false);

}  // namespace corvane
