// Names that are not UTF-8: the window keeps their bytes between the system
// and its texts, so a dropped log and the files named after it are found.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/local_path.h"
#include "window/navigator.h"
#include "ui_fixture.h"

namespace corvane::ui::test {
namespace {

TEST(LocalPath, EveryNameComesBackAsTheSameBytes) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"plain", "/tmp/log 1.kss"},
      {"UTF-8", "/tmp/\xc3\xa4rger \xe2\x82\xac \xf0\x9f\x9b\xb0.kss"},
      {"Latin-1 bytes", "/tmp/bad\xff\xfename.kss"},
      {"a lone continuation byte", "\x80"},
      {"a sequence cut short", "a\xe2\x82"},
      {"an overlong slash", "\xc0\xaf"},
      {"an encoded surrogate", "\xed\xa0\x80"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80"},
      {"empty", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LocalPath(FromLocalPath(c.bytes)), c.bytes) << c.what;
}

TEST(LocalPath, Utf8NamesReadAsTheirText) {
  const QString text = QString::fromUtf8("/tmp/\xc3\xa4rger \xf0\x9f\x9b\xb0.kss");
  EXPECT_EQ(FromLocalPath(text.toStdString()), text);
  EXPECT_EQ(LocalPath(text), text.toStdString());
  EXPECT_EQ(LocalPathOfUrl(QUrl::fromLocalFile(text)), text);
}

// The window's side of such a name: the drop takes it, the selection keeps
// its bytes and "Write TLM File" writes beside it under the same bytes.
TEST(LocalPath, DroppedLogKeepsTheBytesOfItsName) {
  QTemporaryDir folder;
  const std::string dir = LocalPath(folder.path());
  const std::string log = dir + "/bad\xff\xfename.kss";
  logsynth::WriteLogFile({5, 0, 1}, log);
  TestWindow w = MakeWindow(folder.path());

  QMimeData mime;
  mime.setData("text/uri-list", "file://" + QByteArray::fromStdString(log).toPercentEncoding("/") + "\r\n");
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.window.get(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  ASSERT_TRUE(DecodeAndWait(*w, [&] { QApplication::sendEvent(w.window.get(), &drop); }));
  ASSERT_EQ(w->Selection().size(), 1);
  EXPECT_EQ(LocalPath(w->Selection()[0]), log);
  EXPECT_EQ(LocalPath(w->CurrentFile()), log);
  EXPECT_GT(w->RecordCount(), 0) << w->Nav().StatusText().toStdString();  // the file itself was read

  w->WriteTlmFile();
  EXPECT_TRUE(std::filesystem::exists(dir + "/bad\xff\xfename.tlm")) << w->Nav().StatusText().toStdString();
  std::filesystem::remove_all(dir);  // the folder's own cleanup lists no name that is not UTF-8
}

}  // namespace
}  // namespace corvane::ui::test
