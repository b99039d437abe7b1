// corvane-make-log: writes a synthetic ground-station log.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "logsynth.h"
#include "station_formats.h"

namespace {

// Used when neither --records nor --megabytes is given.
constexpr std::uint64_t kDefaultRecords = 300;
// Decimal megabytes: --megabytes 5 sets targetBytes to 5,000,000.
constexpr std::uint64_t kBytesPerMegabyte = 1000000;

int Usage() {
  std::fputs(
      "usage: corvane-make-log [--records N | --megabytes N] [--seed S] [--form F] OUT\n"
      "  --records N    N frames of the spacecraft (default 300)\n"
      "  --megabytes N  stop once the log holds N million bytes\n"
      "  --seed S       seed of the simulation (default 1); equal options give equal files\n"
      "  --form F       kiss (default), grsat-kiss (gr-satellites' time-stamped KISS),\n"
      "                 satnogs-text or satnogs-json (SatNOGS DB frame exports)\n",
      stderr);
  // Exit status 2 marks a usage error, and 1 a write failure.
  return 2;
}

bool ParseCount(std::string_view text, std::uint64_t& value) {
  const char* end = text.data() + text.size();
  // from_chars must consume the whole text: "12x" stops early and fails, "-3" and an empty text
  // fail, and values too large for 64 bits report an error.
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc{} && stop == end;
}

bool ParseForm(std::string_view text, corvane::logsynth::OutputForm& form) {
  using corvane::logsynth::OutputForm;
  if (text == "kiss") form = OutputForm::Kiss;
  else if (text == "grsat-kiss") form = OutputForm::GrSatellitesKiss;
  else if (text == "satnogs-text") form = OutputForm::ExportText;
  else if (text == "satnogs-json") form = OutputForm::ExportJson;
  else return false;
  return true;
}

// The other forms are small test and sample files, made in memory.
int WriteForm(const corvane::logsynth::LogOptions& options, corvane::logsynth::OutputForm form, const std::string& out) {
  // These forms need a record limit, so --megabytes, which sets records to 0, ends in the usage
  // text.
  if (options.records == 0) return Usage();
  const std::vector<std::uint8_t> bytes = corvane::logsynth::GenerateForm(options, form);
  std::ofstream file(out, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  file.close();
  // Checked after close, so errors raised while flushing are caught as well.
  if (!file) {
    std::fprintf(stderr, "corvane-make-log: cannot write %s: %s\n", out.c_str(), std::strerror(errno));
    return 1;
  }
  std::printf("%s: %zu bytes\n", out.c_str(), bytes.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  corvane::logsynth::LogOptions options;
  options.records = kDefaultRecords;
  bool sizeGiven = false;
  std::string out;
  corvane::logsynth::OutputForm form = corvane::logsynth::OutputForm::Kiss;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--form") {
      // --form may appear anywhere, and a later one replaces an earlier one.
      if (i + 1 >= argc || !ParseForm(argv[++i], form)) return Usage();
      continue;
    }
    const bool takesValue = arg == "--records" || arg == "--megabytes" || arg == "--seed";
    if (takesValue) {
      std::uint64_t value = 0;
      if (i + 1 >= argc || !ParseCount(argv[++i], value)) return Usage();
      if (arg == "--seed") {
        options.seed = value;
        continue;
      }
      // Only one of --records and --megabytes is accepted, once, and it must be non-zero.
      if (sizeGiven || value == 0) return Usage();
      sizeGiven = true;
      // The chosen limit clears the other: --megabytes 2 gives records 0 and targetBytes
      // 2,000,000.
      options.records = arg == "--records" ? value : 0;
      options.targetBytes = arg == "--megabytes" ? value * kBytesPerMegabyte : 0;
    } else if (arg.starts_with("-") || !out.empty()) {
      return Usage();
    } else {
      out = arg;
    }
  }
  if (out.empty()) return Usage();
  if (form != corvane::logsynth::OutputForm::Kiss) return WriteForm(options, form, out);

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
