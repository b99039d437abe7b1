// The fields of one line of comma-separated values, quotes undone: how an
// analysis tool reads the table export.
#pragma once

#include <string>
#include <vector>

namespace corvane::test {

inline std::vector<std::string> CommaSeparatedFields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') fields.back() += line[++i];
    else if (c == '"') quoted = !quoted;
    else if (c == ',' && !quoted) fields.emplace_back();
    else fields.back() += c;
  }
  return fields;
}

}  // namespace corvane::test
