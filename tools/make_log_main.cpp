// corvane-make-log: writes a synthetic ground-station log.
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

#include "logsynth.h"

namespace {

constexpr std::uint64_t kDefaultRecords = 300;
constexpr std::uint64_t kBytesPerMegabyte = 1000000;

int Usage() {
  std::fputs(
      "usage: corvane-make-log [--records N | --megabytes N] [--seed S] OUT\n"
      "  --records N    N frames of the spacecraft (default 300)\n"
      "  --megabytes N  stop once the log holds N million bytes\n"
      "  --seed S       seed of the simulation (default 1); equal options give equal files\n",
      stderr);
  return 2;
}

bool ParseCount(std::string_view text, std::uint64_t& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc{} && stop == end;
}

}  // namespace

int main(int argc, char** argv) {
  corvane::logsynth::LogOptions options;
  options.records = kDefaultRecords;
  bool sizeGiven = false;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool takesValue = arg == "--records" || arg == "--megabytes" || arg == "--seed";
    if (takesValue) {
      std::uint64_t value = 0;
      if (i + 1 >= argc || !ParseCount(argv[++i], value)) return Usage();
      if (arg == "--seed") {
        options.seed = value;
        continue;
      }
      if (sizeGiven || value == 0) return Usage();
      sizeGiven = true;
      options.records = arg == "--records" ? value : 0;
      options.targetBytes = arg == "--megabytes" ? value * kBytesPerMegabyte : 0;
    } else if (arg.starts_with("-") || !out.empty()) {
      return Usage();
    } else {
      out = arg;
    }
  }
  if (out.empty()) return Usage();

  try {
    const corvane::logsynth::LogStats stats = corvane::logsynth::WriteLogFile(options, out);
    std::printf("%s: %llu bytes, %llu frames: %llu records, %llu pointing records, %llu rejected frames\n",
                out.c_str(), static_cast<unsigned long long>(stats.bytes), static_cast<unsigned long long>(stats.frames),
                static_cast<unsigned long long>(stats.records), static_cast<unsigned long long>(stats.pointingRecords),
                static_cast<unsigned long long>(stats.rejectedFrames));
  } catch (const std::system_error& error) {
    std::fprintf(stderr, "corvane-make-log: cannot write %s: %s\n", out.c_str(), error.code().message().c_str());
    return 1;
  }
  return 0;
}
