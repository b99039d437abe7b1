// --forward: every frame a TNC delivers that becomes a record goes to
// SatNOGS DB (or the SiDS server SIDS_URL names) as a SiDS submission with
// the station's call sign and position from conf.ini. Each submission goes
// to a durable outbox in the user's data folder before it is sent, so a
// server that is down or a restart loses none; they go out in order.
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "outbox/outbox.h"
#include "outputs/output_rows.h"
#include "satnogs/satnogs_settings.h"
#include "satnogs/sids_form.h"
#include "satnogs/sids_sender.h"
#include "utc_time.h"

#ifndef CORVANE_VERSION
#define CORVANE_VERSION "unknown"
#endif

namespace corvane {

namespace {

constexpr std::uint8_t kDataCommand = 0;

// $XDG_DATA_HOME/corvane/outbox/sids, or ~/.local/share/corvane/outbox/sids.
std::string SidsOutboxFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return std::string(data) + "/corvane/outbox/sids";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr && home[0] != '\0' ? home : ".") + "/.local/share/corvane/outbox/sids";
}

// Positions 2 to length-1 of a frame (indexes 1 to length-2): the AX.25
// frame between the KISS command byte and the closing FEND.
std::span<const std::uint8_t> Ax25Of(const std::vector<std::uint8_t>& positions, std::int64_t length) {
  const std::size_t end = std::min(positions.size(), static_cast<std::size_t>(std::max<std::int64_t>(length - 1, 1)));
  return end > 1 ? std::span<const std::uint8_t>(positions).subspan(1, end - 1) : std::span<const std::uint8_t>();
}

std::string Frames(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " frame" : " frames"); }

// A --forward that cannot work (a key missing from conf.ini): nothing is
// sent and the live run ends at once.
class UnusableSidsOutput : public Output {
 public:
  UnusableSidsOutput(const std::string& message, const OutputContext& context) {
    context.err << context.program << ": --forward: " << message << '\n';
  }
  bool Opened() const override { return false; }
  bool Finish() override { return false; }
};

class SidsOutput : public Output {
 public:
  SidsOutput(SidsStation station, const std::string& url, const std::string& caFile, const OutputContext& context)
      : station_(std::move(station)),
        url_(url),
        context_(context),
        outbox_(SidsOutboxFolder(), [this, sender = SidsSender(url, caFile)](std::string_view item,
                                                                              const std::atomic<bool>& stop) {
          return Watched(sender(item, stop));
        }) {
    if (const std::string error = outbox_.Error(); !error.empty()) Tell(error);
    ready_.store(true);
  }

  bool Opened() const override { return outbox_.Error().empty(); }

  // The frame a record is made of is kept whole, however long.
  void OnFrame(const Frame& frame) override {
    if (frame.bytes.empty() || frame.bytes[0] != kDataCommand || frame.cutOff) return;
    const FrameBytes positions = frame.whole.empty() ? frame.bytes : frame.whole;
    lastFrame_.assign(positions.begin(), positions.end());
    lastLength_ = frame.length;
  }

  void OnRecordAccepted(const TelemetryRecord& record, std::int64_t /*number*/) override {
    const std::span<const std::uint8_t> ax25 = Ax25Of(lastFrame_, lastLength_);
    const std::optional<std::int64_t> received = ParseUtcMilliseconds(record.Utc());
    const std::int64_t ms = received ? *received
                                     : std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::system_clock::now().time_since_epoch())
                                           .count();
    if (!outbox_.Append(SidsFormBody(station_, ms, ax25)) && !appendFailureTold_) {
      appendFailureTold_ = true;
      Tell(outbox_.Error());
    }
  }

  bool Finish() override {
    if (!outbox_.Error().empty()) {
      Tell(outbox_.Error());
      return false;
    }
    const OutboxStatus status = outbox_.Status();
    if (status.waitingItems > 0)
      Tell(Frames(status.waitingItems) + " not sent yet, left in " + outbox_.Folder() + LeftForLater(context_));
    if (status.refused > 0) {
      Tell(Frames(status.refused) + " refused (" + status.firstRefusal + "), set aside in " + outbox_.RejectedPath());
      return false;
    }
    return true;
  }

 private:
  // Tells, from the sender's thread, when the server stops taking frames,
  // how many wait, and when it takes them again.
  DeliveryAnswer Watched(DeliveryAnswer answer) {
    // The outbox counts the item in hand as waiting until this returns.
    const std::uint64_t inHand = answer.verdict == Delivery::Retry ? 0 : 1;
    const std::uint64_t waiting = ready_.load() ? outbox_.Status().waitingItems - inHand : 0;
    if (answer.verdict == Delivery::Retry) {
      failing_ = true;
      Tell(answer.answer + "; " + Frames(waiting) + " wait in " + SidsOutboxFolder());
    } else if (failing_) {
      failing_ = false;
      Tell("the server takes frames again; " + Frames(waiting) + " to send");
    }
    if (answer.verdict == Delivery::Refused) Tell("a frame was refused (" + answer.answer + "), set aside");
    return answer;
  }

  void Tell(const std::string& what) const {
    static std::mutex lineMutex;  // the sender's thread tells too
    const std::lock_guard lock(lineMutex);
    context_.err << std::string(context_.program) + ": forwarding to " + url_ + ": " + what + "\n" << std::flush;
  }

  SidsStation station_;
  std::string url_;
  const OutputContext& context_;
  std::vector<std::uint8_t> lastFrame_;
  std::int64_t lastLength_ = 0;
  bool appendFailureTold_ = false;
  bool failing_ = false;  // the sender's thread only
  std::atomic<bool> ready_{false};
  Outbox outbox_;  // last: its sender stops before the rest goes
};

}  // namespace

std::unique_ptr<Output> MakeSidsOutput(const OutputRequest& request, const OutputContext& context) {
  const std::vector<std::string> paths = ProgramSettingsPaths();
  const SatnogsSettings settings = ReadSatnogsSettings(paths);
  for (const std::string& problem : settings.problems) context.err << context.program << ": " << problem << '\n';
  if (const std::string key = MissingForwardingKey(settings); !key.empty()) {
    std::string files;
    for (const std::string& path : paths) files += (files.empty() ? "" : " or ") + path;
    return std::make_unique<UnusableSidsOutput>(key + " is not set: forwarding needs the station's call sign, "
                                                "latitude and longitude and the spacecraft's NORAD ID; add \"" +
                                                    key + " = …\" to " + files,
                                                context);
  }
  SidsStation station{settings.noradId, settings.callsign, *settings.latitude, *settings.longitude, CORVANE_VERSION};
  return std::make_unique<SidsOutput>(std::move(station), settings.sidsUrl, request.qualifier.value_or(""), context);
}

}  // namespace corvane
