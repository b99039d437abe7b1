// The outputs of a decode as a table: each export is one row with its
// option, its help, whether live runs offer it, and how to make its
// observer. The command line's options, help and runs walk this table; a new
// export is one file and one row.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "channel_limits.h"
#include "log_decoder.h"
#include "records.h"

namespace corvane {

// What every output of a run shares.
struct OutputContext {
  std::ostream& standardOutput;  // for the path "-"
  std::ostream& err;             // where failures are told
  std::string_view program;      // "corvane-cli", before every message
  char decimalSeparator = '.';
  // Live runs: files are written as they go and every line is flushed.
  bool live = false;
  // With merged duplicates: the store whose records list every station.
  const Records* mergedStore = nullptr;
  // The limits a limits report checks, from the file named or the defaults'
  // places; none after a failure told on `err`.
  std::function<std::optional<LimitSet>(const std::optional<std::string>& file)> readLimits;
  // The system's reason why writing standard output failed; empty when not
  // known (or not set).
  std::function<std::string()> standardOutputFailure = nullptr;
  // The outputs live on after Finish (the window keeps them until its next
  // run): what waits in an outbox goes on being sent.
  bool keepsSending = false;
};

// How a live output's end names what is left in its outbox.
inline std::string LeftForLater(const OutputContext& context) {
  return context.keepsSending ? "; sending goes on while the window is open" : " for the next run";
}

// One output of a run. It hears the decode (or the store's replay) as an
// observer and is finished once the inputs are done.
class Output : public DecodeObserver {
 public:
  // Writes what it holds and puts the output in place; false after a failure
  // told on the context's `err`.
  virtual bool Finish() = 0;
  // False when the output could not be opened (a live run then ends at once).
  virtual bool Opened() const { return true; }
};

// The value of an output's option and of its qualifier (--record N for
// --tlm, --limits FILE for --limits-report), when given.
struct OutputRequest {
  std::string path;
  std::optional<std::string> qualifier;
};

// An option that only goes with its output's option.
struct OutputQualifier {
  std::string_view option;     // "--record"
  std::string_view valueName;  // "N"
  std::string_view help;
  // The usage error for a bad value; empty when it is good.
  std::string (*check)(const std::string& value);
};

struct OutputRow {
  std::string_view option;     // "--csv"
  std::string_view valueName;  // "PATH"
  std::string_view help;       // lines after the first indented by 17 blanks
  std::optional<OutputQualifier> qualifier;
  bool live;  // offered by live runs
  // Hears only records: with merged duplicates the store replays them.
  bool recordsOnly;
  std::unique_ptr<Output> (*make)(const OutputRequest& request, const OutputContext& context);
  // Only a live TNC's frames go to it (--forward); it takes no value then
  // when `valueName` is empty.
  bool tncOnly = false;
};

std::span<const OutputRow> OutputTable();

}  // namespace corvane
