// One QApplication for all window tests, on the offscreen platform unless
// the environment names another.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The window reads the user's conf.ini too: the tests get an empty
  // configuration folder of their own instead of the account's.
  const QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  // The offscreen screen is as large as a desktop's, not 800x600, which
  // the window at its default size would not fit.
  if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
    const QString screens = config.filePath("offscreen.json");
    QFile file(screens);
    if (file.open(QIODevice::WriteOnly))
      file.write(R"({"screens": [{"name": "Desktop", "x": 0, "y": 0, "width": 1600, "height": 1000}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).toLocal8Bit());
  }
  QApplication app(argc, argv);
  // Value texts are compared with "." unless a test picks another locale.
  QLocale::setDefault(QLocale::c());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
