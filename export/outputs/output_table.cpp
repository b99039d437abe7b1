/*
 * Lists every output option with its help text, optional qualifier option and maker function. The
 * caller reads the list as a span and calls a row's maker with an OutputRequest and OutputContext.
 * Each qualifier has a check function that returns a usage error, or an empty string when the
 * value is accepted.
 */
#include "outputs/output_table.h"

#include <array>

#include "outputs/output_rows.h"

namespace corvane {

namespace {

// The check for qualifiers that name a file: it accepts any value, so a missing or unreadable file
// is found only when the output is made.
std::string AnyFile(const std::string& /*value*/) { return {}; }

// Each row holds the option, its value's name, its help text (with line breaks kept), an optional
// qualifier, two flags, the maker and, on --forward alone, one more flag. The list also sets the
// order in which OutputTable yields the rows.
const std::array kOutputs{
    OutputRow{"--csv", "PATH", "all records as semicolon-separated values", std::nullopt, true, true, MakeCsvOutput},
    OutputRow{"--jsonl", "PATH", "one JSON object per record", std::nullopt, true, true, MakeJsonlOutput},
    OutputRow{"--table", "PATH",
              "all records as comma-separated values for analysis tools:\n"
              "record, ISO 8601 UTC time, file, stations and every channel\n"
              "at full precision, under a header naming every column",
              std::nullopt, true, true, MakeTableOutput},
    OutputRow{"--tlm", "PATH", "the report of one record, as the window shows it",
              OutputQualifier{"--record", "N", "the record for --tlm, counted from 1 (default 1)", CheckRecordNumber},
              false, true, MakeTlmOutput},
    OutputRow{"--rejected", "PATH",
              "the frames that became no record, with file, byte offset\n"
              "(or line of an export), reason and hex, as CSV; the first\n"
              "100000 are written, the rest counted on standard error",
              std::nullopt, false, false, MakeRejectedOutput},
    OutputRow{"--limits-report", "PATH",
              "one line per value out of limits: record, time,\n"
              "channel, value, the limit crossed and its value",
              OutputQualifier{"--limits", "FILE",
                              "the limits for --limits-report (default: limits.ini beside\n"
                              "the program, then the user's ~/.config/corvane/limits.ini)",
                              AnyFile},
              false, true, MakeLimitsReportOutput},
    OutputRow{"--influx", "URL",
              "every record as a point in InfluxDB: http://HOST:PORT/db/NAME\n"
              "(1.x, password in INFLUX_PASSWORD) or http://HOST:PORT/org/ORG/\n"
              "bucket/BUCKET (2.x, token in INFLUX_TOKEN); kept in an outbox\n"
              "until the server takes them",
              OutputQualifier{"--influx-timeout", "SECONDS",
                              "how long a batch run waits for a server that takes\n"
                              "nothing before it ends (default 300)",
                              CheckInfluxTimeout},
              true, true, MakeInfluxOutput},
    OutputRow{"--forward", "",
              "with --tnc: every frame that becomes a record to SatNOGS DB as\n"
              "a SiDS submission (SIDS_URL, STATION_CALLSIGN, STATION_LATITUDE,\n"
              "STATION_LONGITUDE, SATNOGS_NORAD_ID in conf.ini); kept in an\n"
              "outbox until the server takes it",
              OutputQualifier{"--ca-file", "FILE", "the certificate authorities for --forward's HTTPS (default:\nthe system's)", AnyFile},
              true, true, MakeSidsOutput, true},
};

}  // namespace

// The span points into a static array, so it stays valid for the whole program.
std::span<const OutputRow> OutputTable() { return kOutputs; }

}  // namespace corvane
