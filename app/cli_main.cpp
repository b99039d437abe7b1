#include <unistd.h>

#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "cli.h"

int main(int argc, char** argv) {
  // Numbers are written with the user's decimal separator.
  std::setlocale(LC_ALL, "");
  const char* point = std::localeconv()->decimal_point;
  const char separator = point != nullptr && point[0] != '\0' && point[1] == '\0' ? point[0] : '.';

  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return corvane::RunCli(args, {std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1}, separator);
}
