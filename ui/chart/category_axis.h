// The chart's category axis: one category per record, labelled with a short
// time of the record, and a label and tick at every n-th category once there
// are more records than fit.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <span>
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

// A labelled record: its position and its time stamp text.
struct LabelledRecord {
  std::int64_t position;
  std::string_view utc;
};

// The labels of the labelled records in view, in record order. Each is the
// record's CategoryLabel (hours and minutes) unless that would not tell
// neighbours apart:
// - when the labels with a time fall on more than one UTC day, the first of
//   each day carries month and day ("06-10 00:03");
// - zoomed in (not `allInView`), when two neighbouring labels with a time
//   fall in the same minute, every label with a time gains its seconds
//   ("18:47:22"), and a label whose time, as shown, equals its neighbour's
//   before it gives its record's position instead.
// With every record in view the hours and minutes stay as they are, repeats
// and all: that is the chart's first look.
// Records without a time give their position, as CategoryLabel does.
QStringList RecordAxisLabels(std::span<const LabelledRecord> records, bool allInView);

}  // namespace corvane::ui
