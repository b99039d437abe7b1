// corvane-make-dashboard OUT: writes the Grafana dashboard of the points
// --influx sends (data/grafana/qt7orb1-dashboard.json): a row of panels for
// each group of the window's grid, one InfluxQL query for each channel that
// has a field, and the default limits as each channel's thresholds. Run it
// again after a change to the channel table or the default limits; the
// dashboard test tells when the committed file is out of date.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "channel_table.h"
#include "influx/line_protocol.h"
#include "limits_file.h"

namespace corvane {
namespace {

using Json = nlohmann::ordered_json;

// One timeseries panel of the dashboard. `holds` decides from a channel's name whether the channel
// belongs to this panel. Groups with the same `row` must stand next to each other, because
// Dashboard opens a new row each time `row` changes.
struct PanelGroup {
  std::string_view row;    // the dashboard row, as the window's grid groups
  std::string_view title;
  std::string_view unit;   // Grafana's unit id
  std::function<bool(std::string_view name)> holds;
};

bool Starts(std::string_view name, std::string_view prefix) { return name.starts_with(prefix); }
bool Ends(std::string_view name, std::string_view suffix) { return name.ends_with(suffix); }

// Every channel with a field lands in the first group that holds it.
const std::vector<PanelGroup>& PanelGroups() {
  // The order matters, because a channel goes to the first group that holds it. "Solar panels"
  // must come before "Boards", which takes any name ending in "Temp": "SP1Temp" lands in Solar
  // panels and any other "…Temp" lands in Boards. The table is built once and shared by every
  // PanelGroups() call.
  static const std::vector<PanelGroup> groups{
      {"Power", "Bus voltages", "volt", [](auto n) { return Ends(n, "BusV") || n == "Atmel_Volt"; }},
      {"Power", "Bus currents", "amp", [](auto n) { return Ends(n, "PwrCurr") || n == "Atmel_Curr"; }},
      {"Power", "Power channels", "mamp", [](auto n) { return Starts(n, "Power"); }},
      {"Batteries", "Cell voltages", "volt", [](auto n) { return Starts(n, "Batt") && Ends(n, "Volt"); }},
      {"Batteries", "Cell currents", "mamp", [](auto n) { return Starts(n, "Batt") && Ends(n, "Curr"); }},
      {"Temperatures", "Solar panels", "celsius", [](auto n) { return Starts(n, "SP") && Ends(n, "Temp"); }},
      {"Temperatures", "Boards", "celsius", [](auto n) { return Ends(n, "Temp"); }},
      {"Attitude", "Gyros", "suffix: °/s", [](auto n) { return Starts(n, "Gyro"); }},
      {"Attitude", "Sun sensors", "degree", [](auto n) { return Starts(n, "Sun"); }},
      {"Attitude", "Station pointing", "degree", [](auto n) { return n == "Az" || n == "El"; }},
      {"Attitude", "Illumination", "percent", [](auto n) { return n == "Illum"; }},
      {"Magnetometers and torquers", "Magnetometers", "suffix: mG", [](auto n) { return Starts(n, "Mag"); }},
      {"Magnetometers and torquers", "Torquer currents", "amp", [](auto n) { return Starts(n, "Torq"); }},
      {"Processor", "Times", "none", [](auto n) { return Ends(n, "Time"); }},
      {"Processor", "Processes", "none", [](auto n) { return Starts(n, "Processes"); }},
      {"Processor", "Uplink and panel switch", "none", [](auto n) { return n == "Uplink_RX_Counter" || n == "Panel Switch"; }},
  };
  return groups;
}

// Grafana colours a value by the last step at or below it: the steps go
// red, yellow, green, yellow, red across the limits that are set.
Json Thresholds(const ChannelLimits& limits) {
  // The base step colours values below the lowest limit that is set. For example, with only
  // highYellow 50 and highRed 60 set, the steps are green from no value, yellow at 50 and red at
  // 60.
  const std::string base = !std::isnan(limits.lowRed) ? "red" : !std::isnan(limits.lowYellow) ? "yellow" : "green";
  Json steps = Json::array({{{"color", base}, {"value", nullptr}}});
  const auto step = [&](double value, const char* color) {
    if (!std::isnan(value)) steps.push_back({{"color", color}, {"value", value}});
  };
  // Above lowRed comes yellow when a lowYellow follows, else straight green. For example, lowRed
  // 10, lowYellow 12, highYellow 30 and highRed 35 give red, then yellow at 10, green at 12,
  // yellow at 30 and red at 35.
  step(limits.lowRed, std::isnan(limits.lowYellow) ? "green" : "yellow");
  step(limits.lowYellow, "green");
  step(limits.highYellow, "yellow");
  step(limits.highRed, "red");
  return {{"mode", "absolute"}, {"steps", steps}};
}

// The query reads the field by its Influx key but names the series after the channel, which the
// byName matchers of Panel rely on. The $source regex matches every source when the variable is
// All, whose allValue is ".*".
Json Query(const Channel& channel, char refId) {
  const std::string key = InfluxFieldKey(channel.name);
  return {{"refId", std::string(1, refId)},
          {"datasource", {{"type", "influxdb"}, {"uid", "${datasource}"}}},
          {"rawQuery", true},
          {"resultFormat", "time_series"},
          {"query", "SELECT mean(\"" + key + "\") AS \"" + std::string(channel.name) + "\" FROM \"" +
                        std::string(kInfluxMeasurement) +
                        "\" WHERE $timeFilter AND \"source\" =~ /^$source$/ GROUP BY time($__interval) fill(none)"}};
}

// refIds run A, B, C… in the order of `channels`. A group with no channels still gets a panel,
// with no targets.
Json Panel(const PanelGroup& group, const std::vector<const Channel*>& channels, const LimitSet& limits, int id,
           int x, int y) {
  Json targets = Json::array(), overrides = Json::array();
  char refId = 'A';
  for (const Channel* channel : channels) {
    targets.push_back(Query(*channel, refId++));
    // Only channels with at least one limit get a threshold override. It is matched by the series
    // name that Query gives, and its lines are drawn dashed.
    if (limits.Of(channel->index).Any())
      overrides.push_back({{"matcher", {{"id", "byName"}, {"options", std::string(channel->name)}}},
                           {"properties", Json::array({{{"id", "thresholds"}, {"value", Thresholds(limits.Of(channel->index))}},
                                                       {{"id", "custom.thresholdsStyle"}, {"value", {{"mode", "dashed"}}}}})}});
  }
  // Each panel is 8 units high and 12 wide, which is half of Grafana's 24-column grid, so two
  // panels share a line.
  return {{"id", id},
          {"type", "timeseries"},
          {"title", group.title},
          {"datasource", {{"type", "influxdb"}, {"uid", "${datasource}"}}},
          {"gridPos", {{"h", 8}, {"w", 12}, {"x", x}, {"y", y}}},
          {"fieldConfig",
           {{"defaults",
             {{"unit", group.unit},
              {"custom", {{"drawStyle", "line"}, {"showPoints", "auto"}, {"spanNulls", false}}},
              {"thresholds", Thresholds({})}}},
            {"overrides", overrides}}},
          {"options", {{"legend", {{"displayMode", "list"}, {"placement", "bottom"}}}, {"tooltip", {{"mode", "multi"}}}}},
          {"targets", targets}};
}

// "datasource" picks the InfluxDB data source that each query and panel names as ${datasource}.
// "source" filters the points by their source tag and allows several choices at once.
Json Templating() {
  return {{"list", Json::array({
                       {{"name", "datasource"}, {"label", "InfluxDB"}, {"type", "datasource"}, {"query", "influxdb"}},
                       {{"name", "source"},
                        {"label", "Source"},
                        {"type", "custom"},
                        {"query", "log,satnogs,tnc"},
                        {"multi", true},
                        {"includeAll", true},
                        {"allValue", ".*"},
                        {"current", {{"text", "All"}, {"value", "$__all"}}}},
                   })}};
}

// Nothing when a channel with a field belongs to no group.
std::optional<Json> Dashboard(std::ostream& err) {
  LimitSet limits;
  std::vector<LimitsProblem> problems;
  // The thresholds come from the parsed default limits, which Panel looks up by channel index.
  ParseLimitsText(DefaultLimitsText(), "default limits", limits, problems);
  std::vector<std::vector<const Channel*>> members(PanelGroups().size());
  for (const Channel& channel : ChannelTable) {
    // Channels with no field, or with no name, have nothing to query and are left out.
    if (!channel.HoldsField() || channel.name.empty()) continue;
    std::size_t g = 0;
    while (g < PanelGroups().size() && !PanelGroups()[g].holds(channel.name)) ++g;
    // A single unplaced channel stops the whole run, so main writes no file and returns 1.
    if (g == PanelGroups().size()) {
      err << "corvane-make-dashboard: no panel for channel \"" << channel.name << "\"\n";
      return std::nullopt;
    }
    members[g].push_back(&channel);
  }
  Json panels = Json::array();
  // id numbers rows and panels together, starting at 1. x alternates between 0 and 12, and y is
  // the top of the next free line.
  int id = 1, y = 0, x = 0;
  std::string_view row;
  for (std::size_t g = 0; g < PanelGroups().size(); ++g) {
    const PanelGroup& group = PanelGroups()[g];
    // A new row first steps past a half-filled line. Tracing it: the Power header goes at y 0, Bus
    // voltages at (0,1), Bus currents at (12,1) and Power channels at (0,9). With x at 12, the
    // Batteries header goes at y 17 and its first panel at (0,18).
    if (group.row != row) {
      row = group.row;
      y += x > 0 ? 8 : 0;
      x = 0;
      panels.push_back({{"id", id++}, {"type", "row"}, {"title", row}, {"collapsed", false},
                        {"gridPos", {{"h", 1}, {"w", 24}, {"x", 0}, {"y", y++}}}, {"panels", Json::array()}});
    }
    panels.push_back(Panel(group, members[g], limits, id++, x, y));
    if (x == 0) {
      x = 12;
    } else {
      x = 0;
      y += 8;
    }
  }
  // The uid is fixed, and the dashboard shows the last 24 hours in UTC, refreshed every 30
  // seconds.
  return Json{{"title", "QT7ORB-1 telemetry"},
              {"uid", "corvane-qt7orb1"},
              {"tags", Json::array({"corvane", "qt7orb1"})},
              {"timezone", "utc"},
              {"schemaVersion", 39},
              {"version", 1},
              {"editable", true},
              {"refresh", "30s"},
              {"time", {{"from", "now-24h"}, {"to", "now"}}},
              {"templating", Templating()},
              {"panels", panels}};
}

}  // namespace
}  // namespace corvane

// The exit code is 2 on a usage error, 1 when a channel has no panel or the file cannot be
// written, and 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: corvane-make-dashboard OUT.json\n";
    return 2;
  }
  const std::optional<nlohmann::ordered_json> dashboard = corvane::Dashboard(std::cerr);
  if (!dashboard) return 1;
  // Binary mode writes the bytes with no newline translation, so the file is the same on every
  // platform.
  std::ofstream out(argv[1], std::ios::binary);
  // ordered_json keeps keys in the order they were built, so a rerun with unchanged tables writes
  // the same bytes.
  out << dashboard->dump(2) << '\n';
  // A failed open leaves the stream failed as well, so it is reported here with errno's reason.
  if (!out.flush()) {
    std::cerr << "corvane-make-dashboard: cannot write " << argv[1] << ": " << std::strerror(errno) << '\n';
    return 1;
  }
  return 0;
}
