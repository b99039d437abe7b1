/*
 * Holds the window program's usage text and a scan of its arguments for the four options it knows.
 * Every other argument is left to the toolkit or taken as a log.
 */
#include "window_options.h"

namespace corvane {

const char* const kWindowUsage =
    "usage: corvane [LOG...]\n"
    "\n"
    "Opens the window of the telemetry decoder for QT7ORB-1 and decodes the KISS\n"
    "ground-station logs (.kss) named, as if they were chosen with File > Open.\n"
    "\n"
    "  -h, --help           this text\n"
    "  --version            the program's version\n"
    "  --quit-after-decode  a check aid: decode the logs, print the number of records\n"
    "                       and the status line, and end\n"
    "\n"
    "Settings: conf.ini beside the program, then $XDG_CONFIG_HOME/corvane/conf.ini\n"
    "(default ~/.config/corvane/conf.ini). See corvane(1).\n";

// This list must match ParseWindowOptions, or main would try to open an option as a log.
bool IsWindowOption(const std::string& arg) {
  return arg == "-h" || arg == "--help" || arg == "--version" || arg == "--quit-after-decode";
}

WindowOptions ParseWindowOptions(std::span<const std::string> args) {
  WindowOptions options;
  // No argument is rejected: options may stand anywhere among the logs, and a repeated option does
  // no harm.
  for (const std::string& arg : args) {
    if (arg == "-h" || arg == "--help") options.help = true;
    if (arg == "--version") options.version = true;
    if (arg == "--quit-after-decode") options.quitAfterDecode = true;
  }
  return options;
}

}  // namespace corvane
