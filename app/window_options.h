// corvane's command line, read before the window's toolkit starts so that
// --help and --version also work without a display.
#pragma once

#include <span>
#include <string>

namespace corvane {

struct WindowOptions {
  bool help = false;
  bool version = false;
  // Decode the logs, print what the window shows and end: lets a check run
  // an installed window program on a log without anyone closing it.
  bool quitAfterDecode = false;
};

// Picks the options out of the arguments (without the program name); every
// other argument is a log or an option of the toolkit.
WindowOptions ParseWindowOptions(std::span<const std::string> args);

// Whether an argument is one of ours rather than a log.
bool IsWindowOption(const std::string& arg);

extern const char* const kWindowUsage;

}  // namespace corvane
