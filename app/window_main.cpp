// corvane [LOG...]: the telemetry decoder's window. Logs named on the command
// line are decoded at start, as if chosen with Open.
#include <QApplication>
#include <QFileInfo>
#include <QStringList>

#include "main_window.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("corvane");
  corvane::ui::MainWindow window;
  window.show();
  QStringList logs;
  for (const QString& argument : QApplication::arguments().mid(1)) logs << QFileInfo(argument).absoluteFilePath();
  if (!logs.isEmpty()) window.OpenFiles(logs);
  return QApplication::exec();
}
