// corvane-cli's command line: its options, and the run they ask for.
#include "cli.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "batch_run.h"
#include "cli_options.h"
#include "fetch_cli.h"
#include "live_cli.h"
#include "output_paths.h"
#include "program_info.h"

namespace corvane {

namespace {

// An option that is not an output, in the order the help lists them.
struct PlainOption {
  // option is the flag itself. valueName is its placeholder, empty for a switch. help may hold
  // '\n's, which AddHelpLine turns into indented continuation lines.
  std::string_view option, valueName, help;
};

// ParseArgs matches these options by hand; this table only feeds the help text.
constexpr PlainOption kPlainOptions[] = {
    {"--merge-duplicates", "",
     "a frame received again (same bytes within 30 s) adds\n"
     "its station and file to the earlier record, not a record"},
    {"--version", "", "the program's version"},
    {"--tnc", "HOST:PORT",
     "decode a KISS TNC's TCP stream live (usually port 8001\n"
     "or 8100) until SIGINT or SIGTERM; frames get their\n"
     "reception time; a lost connection is tried again"},
    {"--record-log", "DIR", "with --tnc: record the stream in DIR/corvane_YYYY-MM-DD.kss"},
    {"--follow", "LOG",
     "decode a log while it is being written, until SIGINT or\n"
     "SIGTERM; a truncated or replaced log is read from its start"},
};

// The column at which every help text starts.
constexpr std::size_t kHelpColumn = 17;

// "  --csv PATH     all records ...", further lines under the first.
void AddHelpLine(std::string& text, std::string_view option, std::string_view valueName, std::string_view help) {
  std::string head("  ");
  head.append(option);
  if (!valueName.empty()) head.append(" ").append(valueName);
  // The head is padded to kHelpColumn when at least one space would remain, otherwise it gets two
  // spaces. "  --csv PATH" (12 characters) gets 5 spaces, while "  --record-log DIR" (18
  // characters) overruns the column and gets 2.
  head.append(head.size() + 1 < kHelpColumn ? kHelpColumn - head.size() : 2, ' ');
  text += head;
  for (const char c : help) {
    text += c;
    // Each embedded newline is followed by kHelpColumn spaces, so continuation lines start under
    // the first.
    if (c == '\n') text += std::string(kHelpColumn, ' ');
  }
  text += '\n';
}

// "[--tlm PATH [--record N]]"
std::string Synopsis(const OutputRow& row) {
  std::string text("[");
  text.append(row.option);
  if (!row.valueName.empty()) text.append(" ").append(row.valueName);
  // A qualifier is shown nested inside its output's brackets, since it goes only with that output.
  if (row.qualifier) text.append(" [").append(row.qualifier->option).append(" ").append(row.qualifier->valueName).append("]");
  return text.append("]");
}

// Words after "usage: corvane-cli", wrapped under the first.
std::string Wrapped(const std::vector<std::string>& words, std::string_view lead) {
  constexpr std::size_t kWidth = 92;
  std::string text(lead), line;
  const std::string indent(lead.size(), ' ');
  for (const std::string& word : words) {
    // A line wraps before any word that would take it past 92 columns, the lead included. The
    // first word of a line is always placed, however long it is.
    if (!line.empty() && lead.size() + line.size() + 1 + word.size() > kWidth) {
      text += line + "\n" + indent;
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return text + line + "\n";
}

// RunCli prints this message with the help text and exits with 2.
struct UsageError {
  std::string message;
};

std::optional<UsageError> CheckLiveOptions(Options& options);

// Both lookups scan the output table linearly and return nullptr when no row matches.
const OutputRow* OutputNamed(std::string_view option) {
  for (const OutputRow& row : OutputTable())
    if (row.option == option) return &row;
  return nullptr;
}

const OutputRow* QualifiedBy(std::string_view option) {
  for (const OutputRow& row : OutputTable())
    if (row.qualifier && row.qualifier->option == option) return &row;
  return nullptr;
}

// Arguments are read in one pass, and the combination is checked afterwards. Paths and qualifier
// values go into maps keyed by table row, so a repeated option keeps its last value.
std::variant<Options, UsageError> ParseArgs(std::span<const std::string> args) {
  Options options;
  std::map<const OutputRow*, std::string> paths, qualifiers;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // After "--", and also for "-", an empty argument or anything not starting with '-', the
    // argument is taken as a log name.
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      options.logs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "-h" || arg == "--help" || arg == "--version" || arg == "--merge-duplicates") {
      (arg == "--version" ? options.version : arg == "--merge-duplicates" ? options.mergeDuplicates : options.help) = true;
      continue;
    }
    const OutputRow* output = OutputNamed(arg);
    const OutputRow* qualified = QualifiedBy(arg);
    // This points at the field that receives a live option's value, or is null for any other
    // argument.
    std::optional<std::string>* live = arg == "--tnc" ? &options.tnc : arg == "--follow" ? &options.follow
                                       : arg == "--record-log" ? &options.recordLog : nullptr;
    if (!output && !qualified && !live) return UsageError{"unknown option " + arg};
    if (output && output->valueName.empty()) {  // a switch: --forward
      // Indexing the map default-inserts an empty path, which marks the switch as given.
      paths[output];
      continue;
    }
    if (i + 1 >= args.size()) return UsageError{arg + " needs a value"};
    // The next argument is taken as the value even when it starts with '-', so "--csv -" reaches
    // the standard-output check below.
    const std::string& value = args[++i];
    if (output) paths[output] = value;
    if (live) *live = value;
    if (qualified) {
      // The qualifier's own check vets its value at once, before the rest of the command line is
      // checked.
      if (std::string problem = qualified->qualifier->check(value); !problem.empty()) return UsageError{problem};
      qualifiers[qualified] = value;
    }
  }
  // Help and version skip the checks below, so they need no logs. Unknown options and missing
  // values have already failed by this point.
  if (options.help || options.version) return options;
  // Walking the table rather than the arguments puts the outputs in table order, whatever order
  // they had on the command line.
  for (const OutputRow& row : OutputTable()) {
    const bool given = paths.contains(&row);
    if (qualifiers.contains(&row) && !given)
      return UsageError{std::string(row.qualifier->option) + " goes with " + std::string(row.option)};
    if (!given) continue;
    std::optional<std::string> qualifier;
    if (qualifiers.contains(&row)) qualifier = qualifiers[&row];
    options.outputs.push_back({&row, {paths[&row], qualifier}});
  }
  if (const auto live = CheckLiveOptions(options)) return *live;
  if (options.logs.empty() && !options.Live()) return UsageError{"no log file given"};
  int toStdout = 0;
  // This counts the outputs whose path is "-"; each comparison adds 0 or 1.
  for (const RequestedOutput& output : options.outputs) toStdout += output.request.path == "-";
  if (toStdout > 1) return UsageError{"only one output can go to standard output"};
  if (std::string clash = OutputPathClash(options); !clash.empty()) return UsageError{clash};
  // Last: the folder is created only for a run that is otherwise good.
  if (options.recordLog)
    if (std::string problem = PrepareRecordingFolder(*options.recordLog); !problem.empty()) return UsageError{problem};
  return options;
}

// --tnc and --follow: one live input, no logs, only the outputs live runs offer.
std::optional<UsageError> CheckLiveOptions(Options& options) {
  // These first checks also apply to batch runs, since --record-log and TNC-only outputs need
  // --tnc.
  if (options.recordLog && !options.tnc) return UsageError{"--record-log goes with --tnc"};
  for (const RequestedOutput& output : options.outputs)
    if (output.row->tncOnly && !options.tnc)
      return UsageError{std::string(output.row->option) + " goes with --tnc: only frames received live are forwarded"};
  // A batch run needs nothing more from this function.
  if (!options.Live()) return std::nullopt;
  if (options.tnc && options.follow) return UsageError{"--tnc and --follow cannot be used together"};
  if (!options.logs.empty()) return UsageError{"a live run (--tnc, --follow) takes no log files"};
  for (const RequestedOutput& output : options.outputs)
    if (!output.row->live) return UsageError{std::string(output.row->option) + " cannot be used with --tnc or --follow"};
  if (options.tnc) {
    std::string error;
    // Parsing the address here makes a bad port or unknown host a usage error.
    const auto address = ParseTncAddress(*options.tnc, error);
    if (!address) return UsageError{error};
    options.tncAddress = *address;
  }
  return std::nullopt;
}

}  // namespace

std::string UsageText() {
  std::vector<std::string> batch, live{"--tnc HOST:PORT", "[--record-log DIR]"}, follow{"--follow LOG"};
  for (const OutputRow& row : OutputTable()) {
    // The batch line lists every output except the TNC-only ones. The --tnc line lists every live
    // output, and the --follow line lists the live outputs that are not TNC-only.
    if (!row.tncOnly) batch.push_back(Synopsis(row));
    if (row.live) live.push_back(Synopsis(row));
    if (row.live && !row.tncOnly) follow.push_back(Synopsis(row));
  }
  batch.push_back("[--merge-duplicates]");
  batch.push_back("LOG...");
  std::string text = Wrapped(batch, "usage: corvane-cli ") + Wrapped(live, "       corvane-cli ") +
                     Wrapped(follow, "       corvane-cli ") + Wrapped(FetchSynopsis(), "       corvane-cli ") +
                     "       corvane-cli --help | --version\n";
  text +=
      "\n"
      "Decodes the telemetry of QT7ORB-1 from KISS ground-station logs (also with\n"
      "gr-satellites' time stamps) and SatNOGS DB frame exports (text or JSON). The\n"
      "logs are decoded in ascending order of their full paths, ignoring case, into\n"
      "one list of records. Without an output option it prints what each log held.\n"
      "\n";
  // Each output's help is followed by its qualifier's, and then come the plain options and the
  // fetch options.
  for (const OutputRow& row : OutputTable()) {
    AddHelpLine(text, row.option, row.valueName, row.help);
    if (row.qualifier) AddHelpLine(text, row.qualifier->option, row.qualifier->valueName, row.qualifier->help);
  }
  for (const PlainOption& option : kPlainOptions) AddHelpLine(text, option.option, option.valueName, option.help);
  for (const FetchOption& option : FetchOptions()) AddHelpLine(text, option.option, option.valueName, option.help);
  text +=
      "\n"
      "In the live modes the outputs are written record by record as they arrive\n"
      "(\"-\" flushed per line) and connection events go to standard error.\n"
      "\n"
      "PATH - is standard output. Decimal separators follow the locale (LC_NUMERIC).\n";
  return text;
}

int RunCli(std::span<const std::string> args, CliStreams streams, char decimalSeparator) {
  // ParseArgs would reject the fetch's options as unknown. So --satnogs-fetch anywhere on the
  // command line hands all the arguments to RunFetchCli.
  if (std::find(args.begin(), args.end(), "--satnogs-fetch") != args.end())
    return RunFetchCli(args, streams, decimalSeparator);
  const auto parsed = ParseArgs(args);
  if (const auto* usage = std::get_if<UsageError>(&parsed)) {
    streams.err << "corvane-cli: " << usage->message << "\n\n" << UsageText();
    return 2;
  }
  const Options& options = std::get<Options>(parsed);
  if (options.help) {
    streams.out << UsageText();
    return 0;
  }
  if (options.version) {
    streams.out << "corvane-cli " << kProgramVersion << '\n';
    return 0;
  }
  if (options.Live()) {
    // Without a stop flag from the caller, the live run gets a local flag that is never set.
    std::atomic<bool> never{false};
    return RunLive(options, streams, decimalSeparator, streams.stop ? *streams.stop : never);
  }
  return RunBatch(options, streams, decimalSeparator);
}

}  // namespace corvane
