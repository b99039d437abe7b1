/*
 * Turns milliseconds since the epoch into ISO 8601 UTC by reshaping the record time text.
 */
#include "satnogs/iso_utc.h"

#include "utc_time.h"

namespace corvane {

std::string IsoUtc(std::int64_t unixMs, bool alwaysMilliseconds) {
  const std::string text = UtcRecordText(unixMs);  // " YYYY-MM-DD HH:MM:SS.mmm UTC"
  const bool fraction = alwaysMilliseconds || unixMs % 1000 != 0;
  // Skips the text's leading blank. For example, 1500 ms keeps ".500", while 2000 ms ends at the
  // seconds.
  return text.substr(1, 10) + "T" + text.substr(12, fraction ? 12 : 8) + "Z";
}

}  // namespace corvane
