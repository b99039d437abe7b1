/*
 * Builds the other output forms from the same simulation. DataFrames runs a LogSynthesizer frame
 * by frame and decodes each KISS frame through KissReader into a Collector, which recovers the
 * command byte and the unescaped content. It keeps the frames with command 0 together with the
 * clock at their arrival. For the export forms it may also copy a beacon as heard by a second
 * station a little later. GenerateForm writes these frames as time-stamped KISS, a pipe-separated
 * text export or a JSON array, and both exports are ordered newest first.
 */
#include "station_formats.h"

#include <algorithm>

#include "kiss_reader.h"

namespace corvane::logsynth {

namespace {

constexpr double kSecondStationChance = 0.5;
constexpr const char* kStations[] = {"QA2G-JO62qm", "Station_22-KO04hr"};

struct HeardFrame {
  std::int64_t ticks;
  std::vector<std::uint8_t> content;  // positions 2 on: the AX.25 frame
  int station;
};

// Collects the KISS frames of the generated log with their command bytes.
class Collector : public FrameHandler {
 public:
  void OnFrame(const Frame& frame) override {
    // bytes[0] is the command byte. A frame that was cut off has no closing FEND to drop.
    const std::size_t end = frame.bytes.size() - (frame.cutOff ? 0 : 1);  // without the closing FEND
    command = frame.bytes[0];
    content.assign(frame.bytes.begin() + 1, frame.bytes.begin() + static_cast<std::ptrdiff_t>(end));
  }
  std::uint8_t command = 0;
  std::vector<std::uint8_t> content;
};

// The data frames of the log, each at the station clock of its arrival.
std::vector<HeardFrame> DataFrames(const LogOptions& options, bool secondStation) {
  LogSynthesizer log(options);
  // A separate generator, so the second-station draws leave the synthesizer's own draws, and
  // therefore the log, unchanged.
  SplitMix64 random(options.seed ^ 0x5A7);
  KissReader reader;
  std::vector<HeardFrame> frames;
  std::vector<std::uint8_t> kiss;
  while (!log.Done()) {
    kiss.clear();
    const std::uint64_t recordsBefore = log.Stats().records;
    log.AppendNext(kiss);
    Collector collector;
    // The reader is reset, so each AppendNext output is decoded on its own.
    reader.Reset();
    reader.Feed(kiss, collector);
    // This skips pointing records. Foreign frames also use command 0 and are kept.
    if (collector.command != kDataCommand) continue;
    frames.push_back({log.Clock(), collector.content, 0});
    // Only beacons, detected by a rise in the record count, are copied: 4000 to 25000 ticks is 0.4
    // to 2.5 seconds later.
    if (secondStation && log.Stats().records > recordsBefore && random.Chance(kSecondStationChance))
      frames.push_back({log.Clock() + random.Between(4000, 25000), collector.content, 1});
  }
  return frames;
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (const std::uint8_t b : bytes) {
    text += kUpperHexDigits[b >> 4];
    text += kUpperHexDigits[b & 0x0F];
  }
  return text;
}

// "YYYY-MM-DD HH:MM:SS" of the station clock.
std::string Seconds(std::int64_t ticks) { return UtcTimeStamp(ticks).substr(6, 19); }

void Append(std::vector<std::uint8_t>& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

}  // namespace

std::vector<std::uint8_t> TimeStampContent(std::uint64_t unixMs) {
  std::vector<std::uint8_t> bytes(8);
  // Big-endian: 1000 ms gives six zero bytes followed by 03 E8.
  for (int i = 7; i >= 0; --i, unixMs >>= 8) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(unixMs);
  return bytes;
}

std::vector<std::uint8_t> GenerateForm(const LogOptions& options, OutputForm form) {
  if (form == OutputForm::Kiss) return GenerateLog(options).bytes;
  std::vector<std::uint8_t> out;
  if (form == OutputForm::GrSatellitesKiss) {
    for (const HeardFrame& frame : DataFrames(options, false)) {
      // Ticks divided by 10 give Unix milliseconds.
      AppendKissFrame(out, kPointingCommand, TimeStampContent(static_cast<std::uint64_t>(frame.ticks / 10)));
      AppendKissFrame(out, kDataCommand, frame.content);
    }
    return out;
  }
  std::vector<HeardFrame> frames = DataFrames(options, true);
  // Newest first. The stable sort keeps frames with equal times in arrival order.
  std::stable_sort(frames.begin(), frames.end(), [](const HeardFrame& a, const HeardFrame& b) { return a.ticks > b.ticks; });
  if (form == OutputForm::ExportText) {
    for (const HeardFrame& frame : frames)
      Append(out, Seconds(frame.ticks) + "|" + Hex(frame.content) + "||" + kStations[frame.station] + "\n");
    return out;
  }
  Append(out, "[\n");
  for (const HeardFrame& frame : frames) {
    std::string time = Seconds(frame.ticks);
    // "YYYY-MM-DD HH:MM:SS" becomes the ISO 8601 form, with the T at index 10.
    time[10] = 'T';
    // Every element except the first is preceded by a comma.
    Append(out, std::string(&frame == &frames.front() ? "" : ",\n") +
                    "{\"sat_id\":\"QTOR-0001-0001-0001-000000000001\",\"norad_cat_id\":99001,"
                    "\"transmitter\":\"beacon\",\"app_source\":\"network\",\"decoded\":\"\",\"frame\":\"" +
                    Hex(frame.content) + "\",\"observer\":\"" + kStations[frame.station] + "\",\"timestamp\":\"" +
                    time + "Z\"}");
  }
  Append(out, "\n]\n");
  return out;
}

}  // namespace corvane::logsynth
