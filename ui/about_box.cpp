/*
 * Builds the non-modal "Info" dialog, a white window of fixed size laid out by hand rather than by
 * a layout. Each text is a label placed at a rectangle given in twips, turned into pixels by
 * PxRect, with its own font and colour, and a picture fills the upper right. VersionText reads
 * back the label inside the boxed frame, so it reports exactly what the dialog shows.
 */
#include "about_box.h"

#include <QFrame>
#include <QLabel>

#include "program_pictures.h"
#include "window_fonts.h"
#include "window_layout.h"

namespace corvane::ui {

namespace {

constexpr const char* kDisclaimer =
    "THIS SOFTWARE IS PROVIDED AS IS, WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED. IN NO EVENT "
    "SHALL ITS AUTHOR BE LIABLE FOR ANY CLAIM, DAMAGE OR OTHER LIABILITY ARISING FROM, OUT OF OR IN "
    "CONNECTION WITH THE SOFTWARE OR ITS USE.";

// The rectangle is measured from the parent's top left, in twips. The colour goes into the
// palette's WindowText role, the one a QLabel paints its text with. The label is returned so a
// caller can adjust it further.
QLabel* Label(QWidget* parent, const QString& text, QRect twips, const QFont& font, const QColor& colour) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(PxRect(twips.x(), twips.y(), twips.width(), twips.height()));
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  return label;
}

QFont Underlined() {
  QFont font = DefaultFont();
  font.setUnderline(true);
  return font;
}

}  // namespace

// The flags keep a title bar with only a close button and ask for a frame the user cannot resize.
// WA_DeleteOnClose destroys the dialog on closing, so a caller must not keep a plain pointer to it
// after that.
AboutBox::AboutBox(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("Info");
  setWindowTitle("Info");
  setWindowIcon(ProgramIcon());
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setFixedSize(Px(8745), Px(4680));
  // The Window colour is painted only when autoFillBackground is set, hence both steps.
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setAutoFillBackground(true);
  setFont(DefaultFont());

  const QColor black(0, 0, 0);
  Label(this, "Corvane-A Telemetry Decoder", {120, 120, 3975, 375}, SansFont(13.5), black);
  Label(this, "Telemetry decoder for the QT7ORB-1 beacon", {120, 600, 3255, 255}, DefaultFont(), black);
  Label(this, "Written by the Corvane developers", {120, 840, 3255, 255}, DefaultFont(), black);
  Label(this, "Corvane", {120, 1080, 735, 255}, BoldFont(), black);

  auto* versionFrame = new QFrame(this);
  versionFrame->setGeometry(PxRect(120, 1440, 3375, 615));
  versionFrame->setFrameShape(QFrame::Box);
  // The frame is this label's parent, so its twips count from the frame's corner, not the
  // dialog's.
  version_ = Label(versionFrame, kVersionText, {120, 240, 3135, 255}, DefaultFont(), black);
  version_->setAlignment(Qt::AlignCenter);

  const QColor blue(0, 0, 255);
  Label(this, "Homepage:", {120, 2280, 855, 255}, DefaultFont(), black);
  Label(this, "corvane.example.org", {1080, 2280, 1815, 255}, Underlined(), blue);
  Label(this, "e-mail:", {120, 2520, 615, 255}, DefaultFont(), black);
  Label(this, "decoder@corvane.example.org", {1080, 2520, 1815, 255}, Underlined(), blue);
  Label(this, "BETA Relase", {120, 3000, 1215, 255}, BoldFont(), QColor(255, 0, 0));
  QLabel* disclaimer = Label(this, kDisclaimer, {120, 3480, 8535, 1095}, ArialFont(), QColor(128, 128, 128));
  disclaimer->setWordWrap(true);
  disclaimer->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  auto* picture = new QLabel(this);
  picture->setGeometry(PxRect(4200, 0, 4500, 3375));
  // setGeometry comes first because the picture is asked for at the label's size in pixels.
  picture->setPixmap(AboutPicture(picture->size()));
}

QString AboutBox::VersionText() const { return version_->text(); }

}  // namespace corvane::ui
