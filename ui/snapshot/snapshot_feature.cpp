// The BMP goes once the PNG is written; a failure leaves no half-written file.
#include "snapshot/snapshot_feature.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <optional>
#include <vector>

#include "window/channel_grid.h"
#include "chart/chart_panel.h"
#include "common/local_path.h"
#include "common/message_boxes.h"
#include "common/window_activity.h"
#include "open/open_session.h"
#include "window/navigator.h"
#include "output_file.h"
#include "output_names.h"
#include "common/program_settings.h"
#include "snapshot/snapshot_image.h"

namespace corvane::ui {

namespace {

// Hides widgets for as long as it lives and then shows again those that
// were shown, whatever way the command ends.
class HiddenWhileAlive {
 public:
  explicit HiddenWhileAlive(std::initializer_list<QWidget*> widgets) {
    for (QWidget* widget : widgets) {
      if (widget->isHidden()) continue;
      widget->hide();
      hidden_.push_back(widget);
    }
  }
  ~HiddenWhileAlive() {
    for (QWidget* widget : hidden_) widget->show();
  }
  HiddenWhileAlive(const HiddenWhileAlive&) = delete;
  HiddenWhileAlive& operator=(const HiddenWhileAlive&) = delete;

 private:
  std::vector<QWidget*> hidden_;
};

std::optional<QByteArray> Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (image.isNull() || !image.save(&buffer, format)) return std::nullopt;
  return bytes;
}

std::function<void(std::ostream&)> Bytes(const QByteArray& bytes) {
  return [&bytes](std::ostream& out) { out.write(bytes.constData(), bytes.size()); };
}

}  // namespace

// Snapshots are named after the log decoded last; the name does not change
// `CurrentFile`, so later exports keep the log's name.
SnapshotFeature::SnapshotFeature(Needs needs, QObject* parent) : QObject(parent), needs_(std::move(needs)) {}

QString SnapshotFeature::SnapshotPath(const char* extension) const {
  return FromLocalPath(SnapshotPathFor(LocalPath(needs_.imagePath), LocalPath(needs_.session.CurrentFile()), extension));
}

void SnapshotFeature::ReportFailure(const QString& failure) {
  needs_.reports.navigator.SetStatus(failure, StatusKind::Error);
  needs_.reports.messages.ShowMessage(&needs_.reports.window, QStringLiteral("Error"), failure);
}

void SnapshotFeature::TakeSnapshot() {
  if (needs_.activity.Busy()) return;
  const QPointer<QWidget> focused = QApplication::focusWidget();
  QImage client;
  {
    // "B" and "S" are back before anything is said about the snapshot.
    const HiddenWhileAlive hidden{needs_.chart.BarsSwitch(), needs_.chart.TimeSwitch(), &needs_.button};
    // The screen catches up with the ones hidden, as the copy will show them.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Hiding the focused "S" hands the focus on, which may select a value
    // box's text; the picture shows the values, without a selection or a
    // focus frame.
    if (QWidget* now = QApplication::focusWidget()) now->clearFocus();
    needs_.grid.ClearTextSelections();
    client = needs_.client.grab().toImage();
  }
  if (focused) focused->setFocus();

  MakeIfPicturesFolder(needs_.imagePath);
  const QString bmpPath = SnapshotPath(".bmp");
  const std::optional<QByteArray> bmp = Encoded(client, "BMP");
  if (!bmp) {
    ReportWriteFailure(needs_.reports, bmpPath, "the window could not be copied");
    return;
  }
  // The BMP is the first file in the folder: a failure there is the folder's.
  const WriteResult written = WriteFileAtomically(LocalPath(bmpPath), Bytes(*bmp));
  if (!written.ok) {
    const QString failure = QStringLiteral("The snapshot folder %1 could not be written: %2")
                                .arg(QFileInfo(bmpPath).path(), QString::fromLocal8Bit(written.error));
    ReportFailure(failure);
    return;
  }
  needs_.reports.navigator.SetStatus(bmpPath + " saved");

  // A PNG that cannot be made leaves the complete BMP for the user.
  const QString pngPath = SnapshotPath(".png");
  const QString kept = QStringLiteral("The snapshot stays at %1").arg(bmpPath);
  const QImage saved(bmpPath, "BMP");
  std::optional<QByteArray> png;
  if (!saved.isNull()) png = Encoded(PalettedWithTransparentBackground(saved, kWindowGrey.rgb()), "PNG");
  if (!png) {
    ReportWriteFailure(needs_.reports, pngPath, saved.isNull() ? bmpPath + " could not be read back" : "the image could not be converted", kept);
    return;
  }
  if (!WriteOutput(needs_.reports, pngPath, Bytes(*png), kept)) return;
  QFile bmpFile(bmpPath);
  if (!bmpFile.remove()) {
    const QString failure =
        QStringLiteral("%1 converted and saved, but %2 could not be deleted: %3").arg(pngPath, bmpPath, bmpFile.errorString());
    ReportFailure(failure);
    return;
  }
  needs_.reports.navigator.SetStatus(pngPath + " converted and saved");
}

}  // namespace corvane::ui
