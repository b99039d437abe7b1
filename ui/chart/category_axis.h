// The chart's category axis: one category per record, labelled with a short
// time of the record, and a label and tick at every n-th category once there
// are more records than fit.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

namespace corvane::ui {

// The label of record `position`: the five characters of its time stamp
// that begin 13 before the first "UTC" (hours and minutes), fewer where the
// text ends sooner; the position itself when the time stamp is empty or has
// fewer than 13 characters before "UTC".
QString CategoryLabel(std::string_view utc, std::int64_t position);

// Every n-th category carries a label and a tick: n is recordCount / 40,
// rounded to the nearest integer and an exact half to the even one. Up to 40
// records leave the spacing as it is (nothing).
std::optional<std::int64_t> LabelSpacing(std::int64_t recordCount);

}  // namespace corvane::ui
