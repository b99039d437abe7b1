/*
 * Runs the --satnogs-fetch command line. It parses the fetch's own options and completes them with
 * the SatNOGS settings and the API token to build a FetchRequest. The frames are downloaded into
 * the --out file, and then that file is decoded through RunBatch with no outputs, so a summary
 * table follows the download. Progress goes to stderr through FetchProgressLine, which the fetch's
 * hooks update, or break for a notice. Usage problems return 2, a token or fetch failure returns
 * 1, and otherwise the batch run's exit code is returned.
 */
#include "fetch_cli.h"

#include <algorithm>
#include <optional>

#include "batch_run.h"
#include "cli_options.h"
#include "satnogs/iso_utc.h"
#include "satnogs/satnogs_settings.h"
#include "satnogs/satnogs_token.h"
#include "satnogs/telemetry_fetch.h"
#include "utc_time.h"

namespace corvane {

namespace {

// Only the help text is built from this table; ParseFetchArgs matches the options itself.
constexpr FetchOption kFetchOptions[] = {
    {"--satnogs-fetch", "[NORAD_ID]",
     "fetch the frames of NORAD_ID (default SATNOGS_NORAD_ID\n"
     "in conf.ini) from SatNOGS DB (SATNOGS_DB_URL) into\n"
     "--out, then decode that file; the API token comes from\n"
     "SATNOGS_TOKEN or ~/.config/corvane/satnogs-token"},
    {"--since", "T", "with --satnogs-fetch: frames from this UTC time on\n(YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS)"},
    {"--until", "T", "with --satnogs-fetch: frames up to this UTC time"},
    {"--out", "FILE.json",
     "with --satnogs-fetch: the file the pages are appended\n"
     "to; a later fetch into it asks only for newer frames"},
};

// The times are in milliseconds, as ParseUtc returns them. An empty noradId or out means the
// option was not given.
struct FetchOptionsGiven {
  std::string noradId;
  std::optional<std::int64_t> sinceMs, untilMs;
  std::string out;
  std::string caFile;
};

std::optional<std::int64_t> ParseTime(const std::string& text) {
  // A date alone, exactly 10 characters as in YYYY-MM-DD, stands for midnight UTC of that day.
  if (text.size() == 10) return ParseUtc(text + "T00:00:00");
  return ParseUtc(text);
}

// The usage error, empty when the arguments are a fetch.
std::string ParseFetchArgs(std::span<const std::string> args, FetchOptionsGiven& given) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--satnogs-fetch") {
      // The NORAD ID is optional: the next argument is taken as the ID only when it does not start
      // with '-'. So "--satnogs-fetch --out f.json" leaves the ID to the settings.
      if (i + 1 < args.size() && !args[i + 1].starts_with("-")) {
        if (!IsNoradId(args[i + 1])) return "--satnogs-fetch needs a NORAD catalogue number, not " + args[i + 1];
        given.noradId = args[++i];
      }
      continue;
    }
    // Every argument that is not a fetch option is refused, log names included.
    if (arg != "--since" && arg != "--until" && arg != "--out" && arg != "--ca-file")
      return arg + " cannot be used with --satnogs-fetch";
    if (i + 1 >= args.size()) return arg + " needs a value";
    const std::string& value = args[++i];
    if (arg == "--out") {
      given.out = value;
    } else if (arg == "--ca-file") {
      given.caFile = value;
    } else {
      const std::optional<std::int64_t> time = ParseTime(value);
      if (!time) return arg + " needs a UTC time YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS, not " + value;
      (arg == "--since" ? given.sinceMs : given.untilMs) = *time;
    }
  }
  if (given.out.empty()) return "--satnogs-fetch needs --out FILE.json";
  // Equal times pass; only an until strictly earlier than the since is refused.
  if (given.sinceMs && given.untilMs && *given.untilMs < *given.sinceMs) return "--until lies before --since";
  return {};
}

// "fetching 25544: 3 pages, 75 frames", one line a terminal sees updated.
class FetchProgressLine {
 public:
  // shown is false when no terminal watches stderr. Show then prints nothing, so Break and Clear
  // have no line to end.
  FetchProgressLine(std::ostream& err, bool shown, std::string what) : err_(err), shown_(shown), what_(std::move(what)) {}
  void Show(const FetchProgress& progress) {
    if (!shown_) return;
    // The trailing ESC[K erases whatever a longer earlier line left after the new text.
    err_ << "\rfetching " << what_ << ": " << progress.pages << (progress.pages == 1 ? " page, " : " pages, ")
         << progress.frames << " frames\033[K" << std::flush;
    onLine_ = true;
  }
  // Ends the line, so that a message starts one of its own.
  void Break() {
    // Break keeps the progress text and moves to a new line for a message. Clear erases it
    // instead.
    if (onLine_) err_ << '\n';
    onLine_ = false;
  }
  void Clear() {
    if (onLine_) err_ << "\r\033[K" << std::flush;
    onLine_ = false;
  }

 private:
  std::ostream& err_;
  bool shown_;
  std::string what_;
  bool onLine_ = false;
};

}  // namespace

std::span<const FetchOption> FetchOptions() { return kFetchOptions; }

std::vector<std::string> FetchSynopsis() {
  return {"--satnogs-fetch [NORAD_ID]", "[--since T]", "[--until T]", "[--ca-file FILE]", "--out FILE.json"};
}

int RunFetchCli(std::span<const std::string> args, CliStreams streams, char decimalSeparator) {
  // Help is looked for before parsing, so it works alongside any other arguments.
  if (std::find(args.begin(), args.end(), "--help") != args.end() || std::find(args.begin(), args.end(), "-h") != args.end()) {
    streams.out << UsageText();
    return 0;
  }
  FetchOptionsGiven given;
  // Settings are read before the arguments are checked, but their problems are told only after the
  // arguments have passed.
  const SatnogsSettings settings = ReadSatnogsSettings(ProgramSettingsPaths());
  if (std::string usage = ParseFetchArgs(args, given); !usage.empty()) {
    streams.err << "corvane-cli: " << usage << "\n\n" << UsageText();
    return 2;
  }
  for (const std::string& problem : settings.problems) streams.err << "corvane-cli: " << problem << '\n';
  // An ID given on the command line wins over the one in the settings.
  if (given.noradId.empty()) given.noradId = settings.noradId;
  if (given.noradId.empty()) {
    streams.err << "corvane-cli: --satnogs-fetch needs a NORAD ID: give it after the option or set "
                   "SATNOGS_NORAD_ID in conf.ini\n\n"
                << UsageText();
    return 2;
  }
  const SatnogsToken token = ReadSatnogsToken();
  if (!token.error.empty()) {
    streams.err << "corvane-cli: " << token.error << '\n';
    return 1;
  }
  FetchRequest request;
  request.baseUrl = settings.dbUrl;
  request.noradId = given.noradId;
  request.sinceMs = given.sinceMs;
  request.untilMs = given.untilMs;
  request.token = token.token;
  request.caFile = given.caFile;
  request.outPath = given.out;
  request.stop = streams.stop;
  FetchProgressLine line(streams.err, streams.showProgress, given.noradId + " from " + settings.dbUrl);
  FetchHooks hooks;
  hooks.progress = [&line](const FetchProgress& progress) { line.Show(progress); };
  // A notice first ends the progress line, so that the message gets a line of its own.
  hooks.notice = [&](const std::string& what) {
    line.Break();
    streams.err << "corvane-cli: " << what << '\n' << std::flush;
  };
  const FetchResult result = FetchTelemetry(request, hooks);
  // The progress line is erased before the result is reported, whether the fetch failed or not.
  line.Clear();
  if (!result.error.empty()) {
    streams.err << "corvane-cli: " << settings.dbUrl << ": " << result.error << '\n';
    return 1;
  }
  streams.err << "corvane-cli: fetched " << result.progress.frames << " frames in " << result.progress.pages
              << (result.progress.pages == 1 ? " page" : " pages") << " into " << given.out
              << (result.progress.skipped > 0 ? " (" + std::to_string(result.progress.skipped) + " held already)" : "")
              << '\n';
  // The fetched file is decoded with default options: there are no outputs, so RunBatch prints the
  // summary table.
  Options options;
  options.logs = {given.out};
  return RunBatch(options, streams, decimalSeparator);
}

}  // namespace corvane
