/*
 * Ties the limits files to the window. It applies the loaded limits to the chart, the channel grid
 * and an AnomalyIndex, colours the shown record's values, and reports limits matters in the status
 * line and the log. When LimitsFiles reports a reload, the limits are pushed again, the index is
 * rebuilt and extended to the current record count, and the shown record is coloured again.
 * NextAnomaly and PreviousAnomaly bring the index up to date and then search only the records it
 * has already checked. description_ holds the last jump's status text, so ColourRecord can renew
 * it while it is still shown.
 */
#include "limits/limits_commands.h"

#include <QDesktopServices>
#include <QLocale>
#include <array>

#include "window/channel_grid.h"
#include "chart/chart_panel.h"
#include "open/open_session.h"
#include "window/navigator.h"
#include "limit_scan.h"

namespace corvane::ui {

namespace {

// The status line names this many out-of-limit values of a record at most.
constexpr std::size_t kNamedHits = 4;

QString Latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// NaN gets a fixed word. Other values use up to 7 significant digits and no group separators, so
// 12345.678 gives "12345.68" in an English locale.
QString Number(double value) {
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  if (std::isnan(value)) return QStringLiteral("NaN");
  return locale.toString(value, 'g', 7);
}

// Returns an empty text for LimitCrossed::None.
QString Crossed(const LimitHit& hit, const QString& limit) {
  switch (hit.check.crossed) {
    case LimitCrossed::LowRed: return QStringLiteral("red below %1").arg(limit);
    case LimitCrossed::LowYellow: return QStringLiteral("yellow below %1").arg(limit);
    case LimitCrossed::HighYellow: return QStringLiteral("yellow above %1").arg(limit);
    case LimitCrossed::HighRed: return QStringLiteral("red above %1").arg(limit);
    case LimitCrossed::NotANumber: return QStringLiteral("not a number");
    case LimitCrossed::None: break;
  }
  return {};
}

// The value box's tooltip: the value to 15 significant digits and the
// limit it crosses, "4.14234 V: yellow above 4.1405".
QString LimitTip(const LimitHit& hit) {
  // hit.channel indexes ChannelTable directly, so it must be a valid channel slot.
  const Channel& channel = ChannelTable[static_cast<std::size_t>(hit.channel)];
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  QString text = std::isnan(hit.value) ? QStringLiteral("NaN") : locale.toString(hit.value, 'g', 15);
  if (!channel.unit.empty()) text += QLatin1Char(' ') + Latin1(channel.unit);
  return text + QStringLiteral(": ") + Crossed(hit, locale.toString(hit.check.limit, 'g', 15));
}

// Shorter than LimitTip: 7 significant digits and the channel name first, with the crossed limit
// in brackets.
QString HitText(const LimitHit& hit) {
  const Channel& channel = ChannelTable[static_cast<std::size_t>(hit.channel)];
  QString text = Latin1(channel.name) + QLatin1Char(' ') + Number(hit.value);
  if (!channel.unit.empty()) text += QLatin1Char(' ') + Latin1(channel.unit);
  switch (hit.check.crossed) {
    case LimitCrossed::LowRed: return text + QStringLiteral(" (red below %1)").arg(Number(hit.check.limit));
    case LimitCrossed::LowYellow: return text + QStringLiteral(" (yellow below %1)").arg(Number(hit.check.limit));
    case LimitCrossed::HighYellow: return text + QStringLiteral(" (yellow above %1)").arg(Number(hit.check.limit));
    case LimitCrossed::HighRed: return text + QStringLiteral(" (red above %1)").arg(Number(hit.check.limit));
    case LimitCrossed::NotANumber: return text + QStringLiteral(" (not a number)");
    case LimitCrossed::None: break;
  }
  return text;
}

}  // namespace

LimitsCommands::LimitsCommands(Needs needs, QObject* parent)
    : QObject(parent), needs_(std::move(needs)), files_(needs_.programFolder) {
  connect(&files_, &LimitsFiles::Reloaded, this, &LimitsCommands::OnLimitsReloaded);
  needs_.chart.SetLimits(files_.Limits());
  // The grid marks the selection only when some limits are set.
  needs_.grid.SetSelectionMarked(!Limits().Empty());
  // Sets up the same state that OnLimitsReloaded sets, but writes a status only if the files have
  // problems.
  index_.Reset(needs_.session.Store(), files_.Limits());
  ShowProblems();
}

// Each bad line is a warning of its own in the message log; the status line
// shows them all.
void LimitsCommands::ShowProblems() const {
  const QStringList& problems = files_.Problems();
  if (problems.isEmpty()) return;
  for (const QString& problem : problems) needs_.navigator.Log(problem, StatusKind::Warning);
  needs_.navigator.SetStatus(problems.join(QStringLiteral("; ")), StatusKind::Warning, false);
}

// The session must hold a store here, because the pointer is used without a check.
std::int64_t LimitsCommands::RecordCount() const { return needs_.session.Store()->RecordCount(); }

void LimitsCommands::Status(const QString& line, StatusKind kind) const { needs_.navigator.SetStatus(line, kind); }

void LimitsCommands::OnLimitsReloaded() {
  needs_.chart.SetLimits(files_.Limits());
  needs_.grid.SetSelectionMarked(!Limits().Empty());
  index_.Reset(needs_.session.Store(), files_.Limits());
  // The index was just reset, so this extends it to the current count and starts a scan.
  RecordsArrived();
  ColourRecord(std::int64_t{needs_.navigator.Position()});
  const QStringList& problems = files_.Problems();
  if (!problems.isEmpty())
    ShowProblems();
  else if (Limits().Empty())
    Status(QStringLiteral("No limits are set: nothing is coloured"));
  else
    Status(QStringLiteral("Limits of %1 channels read").arg(Limits().Limited().size()));
}

void LimitsCommands::ColourRecord(std::int64_t position) {
  // Value-initialised levels and empty tips clear the previous record's marks. A position outside
  // 1..RecordCount leaves every channel cleared.
  std::array<LimitLevel, kChannelSlots> levels{};
  std::array<QString, kChannelSlots> tips{};
  const std::shared_ptr<const Records> store = needs_.session.Store();
  if (position >= 1 && position <= store->RecordCount())
    for (const LimitHit& hit : RecordLimitHits(*store, Limits(), position)) {
      levels[static_cast<std::size_t>(hit.channel)] = hit.check.level;
      tips[static_cast<std::size_t>(hit.channel)] = LimitTip(hit);
    }
  needs_.grid.ShowLimitLevels(levels);
  needs_.grid.SetLimitTips(tips);
  // The text is renewed only while the status line still shows the last jump's description, so any
  // message shown since is not overwritten.
  if (!description_.isEmpty() && needs_.navigator.StatusText() == description_ && position >= 1 &&
      position <= store->RecordCount()) {
    description_ = RecordDescription(position);
    needs_.navigator.SetStatus(description_, StatusKind::Progress);
  }
}

QString LimitsCommands::RecordDescription(std::int64_t record) const {
  const QString hits = HitsText(record);
  return QStringLiteral("Record %1: %2").arg(record).arg(hits.isEmpty() ? QStringLiteral("within limits") : hits);
}

void LimitsCommands::RecordsArrived() {
  std::shared_ptr<const Records> store = needs_.session.Store();
  // A new Open brings a different store pointer, and the index is rebuilt for it.
  if (store != index_.IndexedRecords()) index_.Reset(store, files_.Limits());
  index_.Extend(RecordCount());
}

void LimitsCommands::NextAnomaly() { Jump(true); }
void LimitsCommands::PreviousAnomaly() { Jump(false); }

void LimitsCommands::Jump(bool forward) {
  if (Limits().Empty()) {
    Status(QStringLiteral("No limits are set: View > Edit Limits… writes a limits.ini"));
    return;
  }
  // The search can only use records the background job has already checked, so the count may be
  // ahead of what After and Before can see.
  RecordsArrived();
  const std::int64_t from = std::int64_t{needs_.navigator.Position()};
  // Both searches exclude the shown record itself.
  const std::optional<std::int64_t> found = forward ? index_.After(from) : index_.Before(from);
  if (found) {
    needs_.navigator.SetPosition(static_cast<int>(*found));
    description_ = RecordDescription(*found);
    Status(description_);
    return;
  }
  const std::int64_t count = RecordCount();
  QString text = forward ? QStringLiteral("No anomaly after record %1").arg(from)
                         : QStringLiteral("No anomaly before record %1").arg(from);
  // When the index has not yet reached the count, the message tells how far the search got, as in
  // "No anomaly after record 50 among the 16384 of 90000 records looked at so far".
  if (index_.Checked() < count)
    text += QStringLiteral(" among the %1 of %2 records looked at so far").arg(index_.Checked()).arg(count);
  Status(text);
}

QString LimitsCommands::HitsText(std::int64_t record) const {
  const std::vector<LimitHit> hits = RecordLimitHits(*needs_.session.Store(), Limits(), record);
  QStringList texts;
  for (std::size_t i = 0; i < hits.size() && i < kNamedHits; ++i) texts << HitText(hits[i]);
  // With 6 hits, the first 4 are named, followed by "2 more".
  if (hits.size() > kNamedHits) texts << QStringLiteral("%1 more").arg(hits.size() - kNamedHits);
  return texts.join(QStringLiteral(", "));
}

void LimitsCommands::EditLimits() {
  QString error;
  // On failure MakeEditFile returns an empty path and fills error.
  const QString path = files_.MakeEditFile(error);
  if (path.isEmpty()) {
    Status(QStringLiteral("Cannot write %1: %2").arg(files_.EditPath(), error), StatusKind::Error);
    return;
  }
  const QUrl url = QUrl::fromLocalFile(path);
  // When openInEditor_ is set, it is used instead of QDesktopServices.
  const bool opened = openInEditor_ ? openInEditor_(url) : QDesktopServices::openUrl(url);
  if (opened)
    Status(QStringLiteral("Editing %1: Corvane reads it again when it is saved").arg(path));
  else
    Status(QStringLiteral("No editor could be started for %1").arg(path), StatusKind::Error);
}

}  // namespace corvane::ui
