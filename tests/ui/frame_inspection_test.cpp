// View > "Frames Not Decoded" and "Frame Bytes" on a decoded Open.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QTableView>

#include "inspection/frame_bytes_window.h"
#include "inspection/frame_inspection.h"
#include "inspection/hex_view.h"
#include "window/navigator.h"
#include "inspection/rejected_frames_dialog.h"
#include "ui_fixture.h"

namespace corvane::ui {
namespace {

using test::Chosen;

class FrameInspectionTest : public ::testing::Test {
 protected:
  // A generated log (other stations' frames among the spacecraft's), then a
  // pointing record without a time and a frame cut off by the end.
  void SetUp() override {
    const QString path = folder_.WriteLog("inspect.kss", 200);
    QFile log(path);
    ASSERT_TRUE(log.open(QIODevice::Append));
    log.write(QByteArray("\xC0\x09" "AOS" "\xC0\xC0\x00" "cut", 11));
    log.close();
    ASSERT_TRUE(test::OpenAndWait(w_, Chosen({path})));
  }

  test::LogFolder folder_;
  test::TestWindow w_ = test::MakeWindow();
};

TEST_F(FrameInspectionTest, TheListFiltersByReason) {
  RejectedFramesDialog* dialog = w_->Inspection().ShowRejectedFrames();
  ASSERT_NE(dialog, nullptr);
  const auto reasonOfRow = [&](int row) {
    return dialog->Table()->model()->index(row, 3).data().toString();
  };
  const int all = dialog->ShownRows();
  struct Case {
    RejectReason reason;
    int atLeast;
  };
  const Case cases[] = {{RejectReason::NotFromSpacecraft, 1}, {RejectReason::PointingWithoutTime, 1},
                        {RejectReason::CutOff, 1}, {RejectReason::TooShort, 0}};
  int filtered = 0;
  for (const Case& c : cases) {
    // Chosen in the box, as the user does.
    QComboBox* box = dialog->ReasonBox();
    box->setCurrentIndex(box->findData(static_cast<int>(c.reason)));
    const QString text = QString::fromUtf8(RejectReasonText(c.reason));
    EXPECT_GE(dialog->ShownRows(), c.atLeast) << text.toStdString();
    for (int row = 0; row < dialog->ShownRows(); ++row) EXPECT_EQ(reasonOfRow(row), text);
    filtered += dialog->ShownRows();
  }
  EXPECT_EQ(filtered, all);  // no bad entries in a KISS log
  dialog->SetReasonFilter(-1);
  EXPECT_EQ(dialog->ShownRows(), all);
  EXPECT_EQ(dialog->Note()->text(), QString("%1 frames became no record").arg(all));
  // The cut-off frame is the last, at the FEND that opened it.
  const QString path = folder_.Path("inspect.kss");
  const QAbstractItemModel* rows = dialog->Table()->model();
  EXPECT_EQ(rows->index(all - 1, 0).data().toString(), path);
  EXPECT_EQ(rows->index(all - 1, 1).data().toULongLong(), static_cast<qulonglong>(QFile(path).size() - 5));
  EXPECT_EQ(rows->index(all - 1, 5).data().toString(), "00637574");
  dialog->close();
}

TEST_F(FrameInspectionTest, ThePaneFollowsTheShownRecordAndTheChosenChannel) {
  FrameBytesWindow& pane = w_->Inspection().ShowFrameBytes();
  // The test screen has no room beside the centred window for the pane, which
  // then goes over the window's edge, fully on the screen.
  EXPECT_TRUE(w_->screen()->availableGeometry().contains(pane.frameGeometry()));
  w_->SelectChannel(33);
  EXPECT_TRUE(pane.InfoText().startsWith(QString::fromUtf8("Batt0 Volt (channel 33): positions 167\u2013168")))
      << pane.InfoText().toStdString();
  const QString before = pane.InfoText();
  w_->Nav().SetPosition(2);
  EXPECT_NE(pane.InfoText(), before);  // another frame's raw value and result
  const TelemetryRecord record = w_->Store().At(2);
  EXPECT_TRUE(pane.InfoText().endsWith(QString::number(record.Values()[33], 'g', 15) + " V"));
  // Pointing at a header byte tells its field; leaving goes back to the channel.
  emit pane.Hex().PositionHovered(31);
  EXPECT_TRUE(pane.InfoText().startsWith("IPv4 source address, positions 30\u201333")) << pane.InfoText().toStdString();
  emit pane.Hex().PositionHovered(0);
  EXPECT_TRUE(pane.InfoText().startsWith("Batt0 Volt"));
  pane.close();
}

}  // namespace
}  // namespace corvane::ui
