#include "limits_commands.h"

#include <QAction>
#include <QDesktopServices>
#include <QLocale>
#include <QMenu>
#include <array>

#include "channel_grid.h"
#include "chart_panel.h"
#include "limit_scan.h"

namespace corvane::ui {

namespace {

// The status line names this many out-of-limit values of a record at most.
constexpr std::size_t kNamedHits = 4;

QString Latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString Number(double value) {
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  if (std::isnan(value)) return QStringLiteral("NaN");
  return locale.toString(value, 'g', 7);
}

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

LimitsCommands::LimitsCommands(QMenu& menu, ChannelGrid& grid, ChartPanel& chart, const QString& programFolder,
                               Hooks hooks, QObject* parent)
    : QObject(parent), grid_(grid), chart_(chart), hooks_(std::move(hooks)), files_(programFolder) {
  menu.addSeparator();
  QAction* next = menu.addAction("Next &Anomaly");  // "N" is "Frames Not Decoded…"
  next->setObjectName("MenuNextAnomaly");
  next->setShortcut(Qt::Key_F3);
  connect(next, &QAction::triggered, this, &LimitsCommands::NextAnomaly);
  QAction* previous = menu.addAction("Pre&vious Anomaly");
  previous->setObjectName("MenuPreviousAnomaly");
  previous->setShortcut(Qt::SHIFT | Qt::Key_F3);
  connect(previous, &QAction::triggered, this, &LimitsCommands::PreviousAnomaly);
  QAction* edit = menu.addAction("&Edit Limits…");
  edit->setObjectName("MenuEditLimits");
  connect(edit, &QAction::triggered, this, &LimitsCommands::EditLimits);

  connect(&files_, &LimitsFiles::Reloaded, this, &LimitsCommands::OnLimitsReloaded);
  chart_.SetLimits(files_.Limits());
  index_.Reset(hooks_.store(), files_.Limits());
  if (!files_.Problems().isEmpty()) hooks_.status(files_.Problems().join(QStringLiteral("; ")));
}

void LimitsCommands::OnLimitsReloaded() {
  chart_.SetLimits(files_.Limits());
  index_.Reset(hooks_.store(), files_.Limits());
  RecordsArrived();
  ColourRecord(hooks_.position());
  const QStringList& problems = files_.Problems();
  if (!problems.isEmpty())
    hooks_.status(problems.join(QStringLiteral("; ")));
  else if (Limits().Empty())
    hooks_.status(QStringLiteral("No limits are set: nothing is coloured"));
  else
    hooks_.status(QStringLiteral("Limits of %1 channels read").arg(Limits().Limited().size()));
}

void LimitsCommands::ColourRecord(std::int64_t position) {
  std::array<LimitLevel, kChannelSlots> levels{};
  const std::shared_ptr<const Records> store = hooks_.store();
  if (position >= 1 && position <= store->RecordCount())
    for (const LimitHit& hit : RecordLimitHits(*store, Limits(), position))
      levels[static_cast<std::size_t>(hit.channel)] = hit.check.level;
  grid_.ShowLimitLevels(levels);
}

void LimitsCommands::RecordsArrived() {
  std::shared_ptr<const Records> store = hooks_.store();
  if (store != index_.IndexedRecords()) index_.Reset(store, files_.Limits());
  index_.Extend(hooks_.recordCount());
}

void LimitsCommands::NextAnomaly() { Jump(true); }
void LimitsCommands::PreviousAnomaly() { Jump(false); }

void LimitsCommands::Jump(bool forward) {
  if (Limits().Empty()) {
    hooks_.status(QStringLiteral("No limits are set: View > Edit Limits… writes a limits.ini"));
    return;
  }
  RecordsArrived();
  const std::int64_t from = hooks_.position();
  const std::optional<std::int64_t> found = forward ? index_.After(from) : index_.Before(from);
  if (found) {
    hooks_.goTo(*found);
    hooks_.status(QStringLiteral("Record %1: %2").arg(*found).arg(HitsText(*found)));
    return;
  }
  const std::int64_t count = hooks_.recordCount();
  QString text = forward ? QStringLiteral("No anomaly after record %1").arg(from)
                         : QStringLiteral("No anomaly before record %1").arg(from);
  if (index_.Checked() < count)
    text += QStringLiteral(" among the %1 of %2 records looked at so far").arg(index_.Checked()).arg(count);
  hooks_.status(text);
}

QString LimitsCommands::HitsText(std::int64_t record) const {
  const std::vector<LimitHit> hits = RecordLimitHits(*hooks_.store(), Limits(), record);
  QStringList texts;
  for (std::size_t i = 0; i < hits.size() && i < kNamedHits; ++i) texts << HitText(hits[i]);
  if (hits.size() > kNamedHits) texts << QStringLiteral("%1 more").arg(hits.size() - kNamedHits);
  return texts.join(QStringLiteral(", "));
}

void LimitsCommands::EditLimits() {
  QString error;
  const QString path = files_.MakeEditFile(error);
  if (path.isEmpty()) {
    hooks_.status(QStringLiteral("Cannot write %1: %2").arg(files_.EditPath(), error));
    return;
  }
  const QUrl url = QUrl::fromLocalFile(path);
  const bool opened = hooks_.openInEditor ? hooks_.openInEditor(url) : QDesktopServices::openUrl(url);
  hooks_.status(opened ? QStringLiteral("Editing %1: Corvane reads it again when it is saved").arg(path)
                       : QStringLiteral("No editor could be started for %1").arg(path));
}

}  // namespace corvane::ui
