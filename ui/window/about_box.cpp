/*
 * Builds the fixed-size, non-modal about dialog from labels placed in twips and converted to
 * pixels, with the emblem picture on the right. The Label helper colours each text and, when a
 * text is too wide, first widens the label up to a reach limit and then shrinks its font, so every
 * line shows whole. Closing the dialog deletes it.
 */
#include "window/about_box.h"

#include <QFrame>
#include <QFontMetrics>
#include <QLabel>
#include <algorithm>

#include "common/program_pictures.h"
#include "common/text_fit.h"
#include "window/window_fonts.h"
#include "window/window_layout.h"

namespace corvane::ui {

namespace {

constexpr const char* kDisclaimer =
    "THIS SOFTWARE IS PROVIDED AS IS, WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED. IN NO EVENT "
    "SHALL ITS AUTHOR BE LIABLE FOR ANY CLAIM, DAMAGE OR OTHER LIABILITY ARISING FROM, OUT OF OR IN "
    "CONNECTION WITH THE SOFTWARE OR ITS USE.";

// The picture's left edge: the texts left of it may reach that far.
constexpr int kPictureLeft = 4200;

// A label at its place; a text wider than the label first takes the free
// room up to `reachTwips` (the next element to the right), then is drawn
// smaller, so that it shows whole.
QLabel* Label(QWidget* parent, const QString& text, QRect twips, const QFont& font, const QColor& colour,
              int reachTwips = 0) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(PxRect(twips.x(), twips.y(), twips.width(), twips.height()));
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  if (reachTwips > 0 && !Fits(font, text, TextRoom(*label))) {
    // The label's own margins (its width less its text room) are added to the text's advance; the
    // width is then capped at the reach, and FittedFont shrinks whatever still does not fit.
    const int needed = QFontMetrics(font).horizontalAdvance(text) + label->width() - TextRoom(*label);
    label->resize(std::min(needed, Px(reachTwips - twips.x())), label->height());
    label->setFont(FittedFont(font, text, TextRoom(*label)));
  }
  return label;
}

QFont Underlined() {
  QFont font = DefaultFont();
  font.setUnderline(true);
  return font;
}

}  // namespace

AboutBox::AboutBox(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("Info");
  setWindowTitle("Info");
  setWindowIcon(ProgramIcon());
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setFixedSize(Px(8745), Px(4680));
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setAutoFillBackground(true);
  setFont(DefaultFont());

  const QColor black(0, 0, 0);
  Label(this, "Corvane-A Telemetry Decoder", {120, 120, 3975, 375}, SansFont(13.5), black, kPictureLeft);
  Label(this, "Telemetry decoder for the QT7ORB-1 beacon", {120, 600, 3255, 255}, DefaultFont(), black, kPictureLeft);
  Label(this, "Written by the Corvane developers", {120, 840, 3255, 255}, DefaultFont(), black, kPictureLeft);
  Label(this, "Corvane", {120, 1080, 735, 255}, BoldFont(), black, kPictureLeft);

  auto* versionFrame = new QFrame(this);
  versionFrame->setGeometry(PxRect(120, 1440, 3375, 615));
  versionFrame->setFrameShape(QFrame::Box);
  // The version line has no reach, so it never widens and stays centred in its frame.
  version_ = Label(versionFrame, kVersionText, {120, 240, 3135, 255}, DefaultFont(), black);
  version_->setAlignment(Qt::AlignCenter);

  const QColor blue(0, 0, 255);
  constexpr int kAddressLeft = 1080;
  constexpr int kGap = 45;  // three pixels between a caption and its address
  // Captions may widen only to 45 twips short of the addresses: Homepage: at 120 with width 855
  // can grow to 1035 - 120 = 915 twips.
  Label(this, "Homepage:", {120, 2280, 855, 255}, DefaultFont(), black, kAddressLeft - kGap);
  Label(this, "corvane.example.org", {kAddressLeft, 2280, 1815, 255}, Underlined(), blue, kPictureLeft);
  Label(this, "e-mail:", {120, 2520, 615, 255}, DefaultFont(), black, kAddressLeft - kGap);
  Label(this, "decoder@corvane.example.org", {kAddressLeft, 2520, 1815, 255}, Underlined(), blue, kPictureLeft);
  Label(this, "BETA Relase", {120, 3000, 1215, 255}, BoldFont(), QColor(255, 0, 0), kPictureLeft);
  Label(this, ProgramVersionText(), {120, 3240, 3255, 255}, DefaultFont(), black, kPictureLeft);
  // The disclaimer has no reach; word wrap spreads it over its 1095-twip height instead.
  QLabel* disclaimer = Label(this, kDisclaimer, {120, 3480, 8535, 1095}, ArialFont(), QColor(128, 128, 128));
  disclaimer->setWordWrap(true);
  disclaimer->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  auto* picture = new QLabel(this);
  // The picture starts at 4200 twips, the kPictureLeft that caps the texts to its left, and its
  // pixmap is painted at the label's pixel size.
  picture->setGeometry(PxRect(4200, 0, 4500, 3375));
  picture->setPixmap(AboutPicture(picture->size()));
}

QString ProgramVersionText() { return QStringLiteral("Program version " CORVANE_PROGRAM_VERSION); }

QString AboutBox::VersionText() const { return version_->text(); }

}  // namespace corvane::ui
