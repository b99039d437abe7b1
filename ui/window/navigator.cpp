#include "window/navigator.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolTip>
#include <algorithm>
#include <cstdint>

#include "window/channel_grid.h"
#include "common/text_fit.h"
#include "window/widest_values.h"
#include "window/window_fonts.h"
#include "window/window_layout.h"

namespace corvane::ui {

namespace {

// The routine grey of the status line, and the alerts' colours: both read
// at better than 4.5:1 on the window's grey.
const QColor kRoutineGrey(128, 128, 128);
const QColor kWarningBrown(0x8A, 0x4B, 0x00);
const QColor kErrorRed(0xA4, 0x00, 0x00);

QRect InBand(const int (&twips)[4]) { return PxRect(twips).translated(-Navigator::BandRect().topLeft()); }

QLineEdit* BorderlessBox(QWidget* parent, const int (&twips)[4], const QColor& textColour) {
  auto* box = new QLineEdit(parent);
  box->setGeometry(InBand(twips));
  box->setReadOnly(true);
  box->setFrame(false);
  box->setFocusPolicy(Qt::NoFocus);
  QPalette palette = box->palette();
  palette.setColor(QPalette::Base, kWindowGrey);
  palette.setColor(QPalette::Text, textColour);
  box->setPalette(palette);
  return box;
}

QLabel* BoldLabel(QWidget* parent, const int (&twips)[4]) {
  auto* label = new QLabel(parent);
  label->setGeometry(InBand(twips));
  label->setFont(BoldFont());
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

}  // namespace

QRect Navigator::BandRect() {
  const int top = Px(kStatusLine[1]);
  return {0, top, Px(kClientWidthTwips), Px(kClientHeightTwips) - top};
}

Navigator::Navigator(QWidget* parent) : QWidget(parent) {
  setGeometry(BandRect());
  status_ = BorderlessBox(this, kStatusLine, kRoutineGrey);
  status_->setObjectName("Text4");
  holdEnd_.setSingleShot(true);
  connect(&holdEnd_, &QTimer::timeout, this, &Navigator::ShowHeldBack);
  counter_ = BorderlessBox(this, kRecordCounter, palette().color(QPalette::WindowText));
  counter_->setObjectName("Text2");
  counter_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  scrollBar_ = new QScrollBar(Qt::Horizontal, this);
  scrollBar_->setObjectName("HScroll1");
  scrollBar_->setGeometry(InBand(kScrollBar));
  scrollBar_->setRange(1, 1);
  scrollBar_->setSingleStep(1);
  scrollBar_->setPageStep(1);
  // A dragged thumb shows its record only when it is released.
  scrollBar_->setTracking(false);
  scrollBar_->setEnabled(false);
  scrollBar_->setFocusPolicy(Qt::StrongFocus);  // Tab reaches it
  connect(scrollBar_, &QScrollBar::valueChanged, this, &Navigator::PositionChanged);
  connect(scrollBar_, &QScrollBar::sliderMoved, this, &Navigator::ShowDragTip);
  connect(scrollBar_, &QScrollBar::sliderReleased, this, [] { QToolTip::hideText(); });
  PlaceCounter();

  timeStamp_ = BoldLabel(this, kTimeStamp);
  timeStamp_->setObjectName("Label3");
  timeStamp_->setWordWrap(true);
  // Under the time stamp's line, its foot on the client area's foot.
  stations_ = new QLabel(this);
  stations_->setObjectName("StationsLine");
  stations_->setFont(SansFont(kStationsPoints));
  stations_->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
  const QRect stamp = timeStamp_->geometry();
  const int lineHeight = QFontMetrics(stations_->font()).height();
  stations_->setGeometry(stamp.left(), height() - lineHeight, stamp.width(), lineHeight);
  linkSummary_ = BoldLabel(this, kLinkSummary);
  linkSummary_->setObjectName("Label4");
}

// The counter keeps its right edge and grows to the left, into the status
// line's free end, as far as its widest text needs.
void Navigator::PlaceCounter() {
  QRect place = counter_->geometry();
  const int room = TextRoom(*counter_);
  const int needed = QFontMetrics(counter_->font()).horizontalAdvance(WidestCounterText());
  if (needed > room) place.setLeft(place.left() - (needed - room));
  const int gap = counter_->geometry().left() - status_->geometry().right();
  counter_->setGeometry(place);
  QRect status = status_->geometry();
  status.setRight(std::min(status.right(), place.left() - gap));
  status_->setGeometry(status);
}

int Navigator::Position() const { return scrollBar_->value(); }

void Navigator::SetPosition(int position) { scrollBar_->setValue(position); }

void Navigator::StepBy(std::int64_t records) {
  if (!scrollBar_->isEnabled()) return;
  const std::int64_t target = std::clamp<std::int64_t>(Position() + records, scrollBar_->minimum(), scrollBar_->maximum());
  SetPosition(static_cast<int>(target));
}

void Navigator::GoToFirst() {
  if (scrollBar_->isEnabled()) SetPosition(scrollBar_->minimum());
}

void Navigator::GoToLast() {
  if (scrollBar_->isEnabled()) SetPosition(scrollBar_->maximum());
}

int Navigator::LastPosition() const { return scrollBar_->maximum(); }

void Navigator::SetRecordDescriber(std::function<QString(int)> describe) { describe_ = std::move(describe); }

QString Navigator::DragTipText(int position) const {
  QString text = QStringLiteral("#%1").arg(position);
  if (describe_) {
    const QString description = describe_(position);
    if (!description.isEmpty()) text += QLatin1Char('\n') + description;
  }
  return text;
}

// While the thumb is dragged the tip above it tells which record releasing
// it would show; the counter and the grid wait for the release.
void Navigator::ShowDragTip(int position) {
  QStyleOptionSlider option;
  option.initFrom(scrollBar_);
  option.orientation = scrollBar_->orientation();
  option.minimum = scrollBar_->minimum();
  option.maximum = scrollBar_->maximum();
  option.sliderPosition = scrollBar_->sliderPosition();
  option.sliderValue = scrollBar_->value();
  option.singleStep = scrollBar_->singleStep();
  option.pageStep = scrollBar_->pageStep();
  option.upsideDown = scrollBar_->invertedAppearance();
  const QRect thumb = scrollBar_->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, scrollBar_);
  const QString text = DragTipText(position);
  const int above = 2 * QFontMetrics(QToolTip::font()).height() + 12;
  QToolTip::showText(scrollBar_->mapToGlobal(QPoint(thumb.center().x(), -above)), text, scrollBar_);
}

void Navigator::SetRecordRange(std::int64_t recordCount) {
  const QSignalBlocker blocker(scrollBar_);
  const int maximum = static_cast<int>(std::min<std::int64_t>(recordCount, INT32_MAX));
  scrollBar_->setRange(maximum > 0 ? 1 : 0, maximum);
  scrollBar_->setEnabled(maximum > 0);
}

void Navigator::WriteCounter(std::int64_t recordCount) {
  counter_->setText(QStringLiteral("#%1 / %2").arg(Position()).arg(recordCount));
}

QString Navigator::CounterText() const { return counter_->text(); }
void Navigator::Log(const QString& text, StatusKind kind) {
  emit StatusPosted(QDateTime::currentDateTime(), kind, text);
}

void Navigator::SetStatus(const QString& text, StatusKind kind, bool logged) {
  if (kind != StatusKind::Progress && logged) Log(text, kind);
  if (!IsAlert(kind) && AlertHolds()) {
    heldBack_ = text;
    hasHeldBack_ = true;
    return;
  }
  ShowStatus(text, kind);
}

bool Navigator::AlertHolds() const {
  return IsAlert(shownKind_) && !userActed_ && alertAge_.isValid() && alertAge_.elapsed() < kAlertHoldMs;
}

void Navigator::ShowStatus(const QString& text, StatusKind kind) {
  statusText_ = text;
  shownKind_ = kind;
  statusAge_.start();
  hasHeldBack_ = false;
  if (IsAlert(kind)) {
    alertAge_.start();
    userActed_ = false;
    holdEnd_.start(kAlertHoldMs);
  } else {
    holdEnd_.stop();
  }
  RenderStatus();
}

void Navigator::NoteUserAction() {
  userActed_ = true;
  if (IsAlert(shownKind_)) ShowHeldBack();
}

// The hold has ended: the latest routine text that waited takes the line.
void Navigator::ShowHeldBack() {
  if (AlertHolds() || !hasHeldBack_) return;
  ShowStatus(heldBack_, StatusKind::Progress);
}

// An alert is drawn in its colour behind its icon; any text is elided in
// the middle so that its start (usually the file) and end (the reason) stay.
void Navigator::RenderStatus() {
  const bool alert = IsAlert(shownKind_);
  if (alert && !alertIcon_) {
    alertIcon_ = status_->addAction(QIcon(), QLineEdit::LeadingPosition);
  }
  if (alertIcon_) {
    const QStyle::StandardPixmap picture =
        shownKind_ == StatusKind::Error ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxWarning;
    alertIcon_->setIcon(alert ? style()->standardIcon(picture) : QIcon());
    alertIcon_->setVisible(alert);
  }
  QPalette palette = status_->palette();
  palette.setColor(QPalette::Text, StatusColour());
  status_->setPalette(palette);
  status_->setText(StatusDisplayText());
  status_->setCursorPosition(0);
  status_->setToolTip(status_->text() == statusText_ ? QString() : statusText_);
}

QString Navigator::StatusDisplayText() const {
  // The alert's icon takes a square at the box's start.
  const int iconRoom = IsAlert(shownKind_) ? status_->height() : 0;
  return QFontMetrics(status_->font()).elidedText(statusText_, Qt::ElideMiddle, TextRoom(*status_) - iconRoom);
}

QColor Navigator::StatusColour() const {
  switch (shownKind_) {
    case StatusKind::Warning: return kWarningBrown;
    case StatusKind::Error: return kErrorRed;
    default: return kRoutineGrey;
  }
}

QString Navigator::StatusText() const { return statusText_; }
// The time stamp keeps its label; the stations' line goes under it, in a
// smaller plain font, elided to the label's width with its whole text as
// the tooltip.
void Navigator::SetTimeStamp(const QString& text) {
  timeStampText_ = text;
  const qsizetype lineEnd = text.indexOf('\n');
  timeStamp_->setText(text.left(lineEnd));
  const QString second = lineEnd < 0 ? QString() : text.mid(lineEnd + 1);
  stations_->setText(QFontMetrics(stations_->font()).elidedText(second, Qt::ElideRight, stations_->width()));
  stations_->setToolTip(second);
}

QString Navigator::TimeStampText() const { return timeStampText_; }
void Navigator::SetLinkSummary(const QString& text) { linkSummary_->setText(text); }
QString Navigator::LinkSummaryText() const { return linkSummary_->text(); }
bool Navigator::NavigationEnabled() const { return scrollBar_->isEnabled(); }

}  // namespace corvane::ui
