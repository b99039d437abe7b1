// corvane [LOG...]: the telemetry decoder's window. Logs named on the command
// line are decoded at start, as if chosen with Open.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>
#include <iostream>
#include <string>
#include <vector>

#include "common/local_path.h"
#include "window/main_window.h"
#include "window/navigator.h"
#include "program_info.h"
#include "common/program_pictures.h"
#include "window_options.h"

namespace {

// --quit-after-decode: what the window shows once the logs are decoded.
void PrintAndQuit(const corvane::ui::MainWindow& window) {
  std::cout << "records: " << window.RecordCount() << "\nstatus: " << window.Nav().StatusText().toStdString()
            << std::endl;
  QApplication::quit();
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const corvane::WindowOptions options = corvane::ParseWindowOptions(args);
  if (options.help) {
    std::cout << corvane::kWindowUsage;
    return 0;
  }
  if (options.version) {
    std::cout << "corvane " << corvane::kProgramVersion << '\n';
    return 0;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName("corvane");
  QApplication::setApplicationVersion(corvane::kProgramVersion);
  // The desktop matches the window to its entry, and so to its icon, by this name.
  QGuiApplication::setDesktopFileName(corvane::kAppId);
  QApplication::setWindowIcon(corvane::ui::ProgramIcon());
  corvane::ui::MainWindow window;
  window.show();
  QStringList logs;
  // The names as the system's bytes (QApplication has taken its own options
  // out of argv): a name that is not UTF-8 still names its file.
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (corvane::IsWindowOption(argument)) continue;
    const std::string absolute = argument.starts_with('/') ? argument : corvane::ui::LocalPath(QDir::currentPath()) + "/" + argument;
    logs << QDir::cleanPath(corvane::ui::FromLocalPath(absolute));
  }
  if (options.quitAfterDecode) {
    QObject::connect(&window, &corvane::ui::MainWindow::DecodeFinished, &app, [&window] { PrintAndQuit(window); });
    if (logs.isEmpty()) QTimer::singleShot(0, &app, [&window] { PrintAndQuit(window); });
  }
  if (!logs.isEmpty()) window.OpenFilesNamedAtStart(logs);
  return QApplication::exec();
}
