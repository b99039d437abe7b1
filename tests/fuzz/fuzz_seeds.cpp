// fuzz_seeds DIR [IMPORT_DIR]: writes the starting corpus of decode_fuzz into
// DIR, and that of import_fuzz into IMPORT_DIR.
//
// Frames come from the log generator: a beacon, a beacon with escapes, a
// pointing record, foreign frames, a short pass. Around them the cases the
// decoder has to survive: logs cut off inside an escape, a pointing record
// or a data frame, noise before the first FEND, frames sharing a FEND,
// broken escapes, frames longer than 512 positions.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "logsynth.h"
#include "station_formats.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace synth = corvane::logsynth;

constexpr std::uint8_t kFend = 0xC0;
constexpr std::uint8_t kFesc = 0xDB;

struct Frames {
  Bytes pointing, beacon, escapedBeacon, foreign, pass;
};

// The first frame of each kind in a generated log, and its first few frames.
Frames PickFrames() {
  Frames frames;
  synth::LogSynthesizer log({.records = 200, .targetBytes = 0, .seed = 7});
  int passFrames = 0;
  while (!log.Done()) {
    Bytes frame;
    const synth::LogStats before = log.Stats();
    log.AppendNext(frame);
    const synth::LogStats& after = log.Stats();
    if (passFrames++ < 6) frames.pass.insert(frames.pass.end(), frame.begin(), frame.end());
    if (after.pointingRecords > before.pointingRecords && frames.pointing.empty()) frames.pointing = frame;
    if (after.rejectedFrames > before.rejectedFrames && frames.foreign.empty()) frames.foreign = frame;
    if (after.records > before.records) {
      if (frames.beacon.empty()) frames.beacon = frame;
      if (after.escapes > before.escapes && frames.escapedBeacon.empty()) frames.escapedBeacon = frame;
    }
  }
  return frames;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes Head(const Bytes& bytes, std::size_t count) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

Bytes WithoutLastFend(const Bytes& frame) { return Head(frame, frame.size() - 1); }

// The frame up to and including its first escape byte.
Bytes UpToFirstEscape(const Bytes& frame) {
  for (std::size_t i = 1; i < frame.size(); ++i)
    if (frame[i] == kFesc) return Head(frame, i + 1);
  return WithoutLastFend(frame);
}

bool Write(const std::string& dir, const std::string& name, const Bytes& bytes) {
  std::ofstream out(dir + "/" + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }
Bytes Concat(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Frame exports in both forms, right and broken, and gr-satellites' KISS.
std::vector<std::pair<std::string, Bytes>> ImportSeeds() {
  const auto form = [](synth::OutputForm f) { return synth::GenerateForm({.records = 3, .targetBytes = 0, .seed = 7}, f); };
  const Bytes text = form(synth::OutputForm::ExportText);
  Bytes crlf;
  for (const std::uint8_t byte : text) {
    if (byte == '\n') crlf.push_back('\r');
    crlf.push_back(byte);
  }
  return {
      {"export-text", text},
      {"export-text-crlf", crlf},
      {"export-json", form(synth::OutputForm::ExportJson)},
      {"grsat-kiss", form(synth::OutputForm::GrSatellitesKiss)},
      {"export-text-bad-lines", Text("2024-03-10 09:53:03|0A0b\n2024-02-30 00:00:00|00\nx|00\n"
                                     "2024-03-10 09:53:03|ABC||st\n2024-03-10 09:53:03|0G\n\n2024-03-10 09:53:04|C0DB")},
      // Bytes before the first FEND belong to no frame: such a log is still KISS.
      {"kiss-after-a-banner", Concat(Text("[log start]\r\n"), form(synth::OutputForm::Kiss))},
      {"kiss-after-a-brace", Concat(Text("{"), form(synth::OutputForm::Kiss))},
      {"export-json-bad", Text("[{\"timestamp\":\"2024-03-10T09:53:03.5Z\",\"frame\":\"c0db\",\"observer\":\"A\"},\n"
                               "{\"frame\":\"00\"},{\"timestamp\":\"x\",\"frame\":1},\"s\",[[{}]],,\n"
                               "{\"timestamp\":\"2024-03-10 09:53:03\",\"frame\":\"0\",\"observer\":null}]\n[]{\"detail\":1}")},
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fputs("usage: fuzz_seeds DIR [IMPORT_DIR]\n", stderr);
    return 2;
  }
  const std::string dir = argv[1];
  const Frames f = PickFrames();
  if (f.pointing.empty() || f.beacon.empty() || f.escapedBeacon.empty() || f.foreign.empty()) {
    std::fputs("fuzz_seeds: the generated log lacks a kind of frame\n", stderr);
    return 1;
  }

  Bytes longBeacon = WithoutLastFend(f.beacon);
  longBeacon.resize(longBeacon.size() + 300, 0x41);
  longBeacon.push_back(kFend);
  Bytes brokenEscape = f.beacon;
  brokenEscape[200] = kFesc;  // FESC before an ordinary byte
  Bytes longPointing = WithoutLastFend(f.pointing);
  longPointing.insert(longPointing.end(), 520, ';');
  longPointing.push_back(kFend);
  const Bytes sharedFend = Join({f.beacon, Bytes(f.beacon.begin() + 1, f.beacon.end())});

  const std::vector<std::pair<std::string, Bytes>> seeds = {
      {"pointing", f.pointing},
      {"beacon", f.beacon},
      {"escaped-beacon", f.escapedBeacon},
      {"foreign", f.foreign},
      {"pass", f.pass},
      {"cut-in-escape", Join({f.pointing, UpToFirstEscape(f.escapedBeacon)})},
      {"cut-in-pointing", Join({f.beacon, Head(f.pointing, f.pointing.size() / 2)})},
      {"cut-in-data-frame", Join({f.pointing, Head(f.beacon, 150)})},
      {"noise-before-first-fend", Join({Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0xDC, 0xDD}, f.beacon})},
      {"shared-and-doubled-fends", Join({Bytes{kFend, kFend}, sharedFend, Bytes{kFend}})},
      {"broken-escape", Join({f.pointing, brokenEscape, f.beacon})},
      {"long-frames", Join({longPointing, longBeacon})},
      {"grsat-time-stamps", synth::GenerateForm({.records = 4, .targetBytes = 0, .seed = 7}, synth::OutputForm::GrSatellitesKiss)},
  };
  for (const auto& [name, bytes] : seeds) {
    if (!Write(dir, name, bytes)) {
      std::fprintf(stderr, "fuzz_seeds: cannot write %s/%s\n", dir.c_str(), name.c_str());
      return 1;
    }
  }
  std::printf("%zu seeds in %s\n", seeds.size(), dir.c_str());
  if (argc == 3) {
    const std::vector<std::pair<std::string, Bytes>> imports = ImportSeeds();
    for (const auto& [name, bytes] : imports) {
      if (!Write(argv[2], name, bytes)) {
        std::fprintf(stderr, "fuzz_seeds: cannot write %s/%s\n", argv[2], name.c_str());
        return 1;
      }
    }
    std::printf("%zu seeds in %s\n", imports.size(), argv[2]);
  }
  return 0;
}
