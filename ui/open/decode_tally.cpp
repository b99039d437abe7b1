/*
 * Builds the status-line texts of an Open. Add folds each file's counts into running totals and
 * keeps that file's own line. TotalText words the totals the same way, with the file count where
 * the path goes.
 */
#include "open/decode_tally.h"

namespace corvane::ui {

namespace {

// Only a count of exactly 1 takes the singular, so 0 gives "0 records".
QString Counted(std::uint64_t count, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

QString SummaryText(const QString& what, std::uint64_t records, std::uint64_t rejectedFrames) {
  return QStringLiteral("%1: %2, %3")
      .arg(what, Counted(records, "record", "records"), Counted(rejectedFrames, "rejected frame", "rejected frames"));
}

}  // namespace

void DecodeTally::Add(const QString& path, std::uint64_t records, std::uint64_t rejectedFrames) {
  ++files_;
  records_ += records;
  rejectedFrames_ += rejectedFrames;
  fileText_ = SummaryText(path, records, rejectedFrames);
}

QString DecodeTally::TotalText() const {
  return SummaryText(QStringLiteral("%1 files").arg(files_), records_, rejectedFrames_);
}

}  // namespace corvane::ui
