// data/grafana/qt7orb1-dashboard.json against the points --influx writes and
// the default limits; when it fails, corvane-make-dashboard writes it anew.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <array>
#include <optional>
#include <set>

#include <nlohmann/json.hpp>

#include "channel_table.h"
#include "influx/line_protocol.h"
#include "limits_file.h"
#include "records.h"

namespace corvane {
namespace {

using nlohmann::json;

// The field keys of a point as the sink writes it, every value finite.
std::set<std::string> WrittenFieldKeys() {
  Records records;
  // Every channel slot gets the same finite value, so the writer emits a field for each of them.
  std::array<double, kChannelSlots> values{};
  values.fill(1.0);
  const std::uint8_t frame[] = {0};
  records.BeginFile("pass.kss");
  records.SetUtc(" 2026-12-13 01:42:06.444 UTC");
  records.Append(frame, values);
  std::string line;
  PointWriter().Append(line, records.At(1), "log");
  // The fields are taken as the text between the first and the last space; for "m,t=log a=1,b=2
  // 17" this gives "a=1,b=2".
  const std::size_t fieldsStart = line.find(' ') + 1;
  const std::string fields = line.substr(fieldsStart, line.rfind(' ') - fieldsStart);
  std::set<std::string> keys;
  for (std::size_t start = 0; start < fields.size();) {
    // For the last field, find returns npos, which min clamps to the end; start then passes the
    // size and the loop stops. With "a=1,b=2" the keys are "a" and "b".
    const std::size_t end = std::min(fields.find(',', start), fields.size());
    const std::string field = fields.substr(start, end - start);
    keys.insert(field.substr(0, field.find('=')));
    start = end + 1;
  }
  // Only the keys the dashboard is checked against remain; the test expects 80 of them.
  keys.erase("record_file");
  return keys;
}

// Reads the limits back from Grafana's colour steps: where the colour turns
// from red or yellow towards green a low limit lies, where it turns from
// green or yellow towards red a high one.
ChannelLimits LimitsOfSteps(const json& steps) {
  const std::map<std::string, int> rank{{"green", 0}, {"yellow", 1}, {"red", 2}};
  ChannelLimits limits;
  bool high = false;
  // Step 0's value is never read, only its colour. Limits without a step keep whatever
  // ChannelLimits starts with.
  for (std::size_t i = 1; i < steps.size(); ++i) {
    const int before = rank.at(steps[i - 1]["color"]), after = rank.at(steps[i]["color"]);
    const double value = steps[i]["value"];
    // A fall in rank before any rise marks a low limit. Once a rise has been seen, later falls are
    // ignored. For red, yellow@-10, green@-5, yellow@40, red@50 this gives lowRed -10, lowYellow
    // -5, highYellow 40 and highRed 50.
    if (after < before && !high) (before == 2 ? limits.lowRed : limits.lowYellow) = value;
    if (after > before) {
      high = true;
      (after == 2 ? limits.highRed : limits.highYellow) = value;
    }
  }
  return limits;
}

// NaN never equals itself, so two NaN limits count as the same; any other pair must be exactly
// equal.
bool SameLimit(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// The field and the name of a panel's query, `SELECT mean("FIELD") AS "NAME"
// FROM "qt7orb1" WHERE $timeFilter …`; nothing for a query of another shape.
std::optional<std::array<std::string, 2>> FieldAndName(const std::string& query) {
  // kTail is searched for and not required to end the query, so text after the time filter is
  // allowed.
  constexpr std::string_view kHead = "SELECT mean(\"", kMiddle = "\") AS \"", kTail = "\" FROM \"qt7orb1\" WHERE $timeFilter";
  if (!query.starts_with(kHead)) return std::nullopt;
  const std::size_t fieldEnd = query.find(kMiddle, kHead.size());
  if (fieldEnd == std::string::npos) return std::nullopt;
  const std::size_t nameStart = fieldEnd + kMiddle.size();
  const std::size_t nameEnd = query.find(kTail, nameStart);
  if (nameEnd == std::string::npos) return std::nullopt;
  const std::string field = query.substr(kHead.size(), fieldEnd - kHead.size());
  const std::string name = query.substr(nameStart, nameEnd - nameStart);
  // The field must be non-empty lowercase letters, digits and underscores; the name must be
  // non-empty and free of double quotes.
  const bool fieldIsKey = !field.empty() && field.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == std::string::npos;
  if (!fieldIsKey || name.empty() || name.find('"') != std::string::npos) return std::nullopt;
  return std::array<std::string, 2>{field, name};
}

TEST(GrafanaDashboard, QueriesCoverEveryFieldWithTheDefaultLimits) {
  std::ifstream in(CORVANE_DASHBOARD);
  ASSERT_TRUE(in) << CORVANE_DASHBOARD;
  // With exceptions turned off, bad JSON yields a discarded value instead of throwing.
  const json dashboard = json::parse(in, nullptr, false);
  ASSERT_FALSE(dashboard.is_discarded()) << "not JSON: " << CORVANE_DASHBOARD;
  LimitSet defaults;
  std::vector<LimitsProblem> problems;
  ParseLimitsText(DefaultLimitsText(), "defaults", defaults, problems);
  ASSERT_TRUE(problems.empty());

  const std::set<std::string> written = WrittenFieldKeys();
  ASSERT_EQ(written.size(), 80u);
  std::set<std::string> queried;
  std::set<int> withThresholds;
  for (const json& panel : dashboard["panels"]) {
    // Row panels are passed over; every target of every other panel must parse with FieldAndName.
    if (panel["type"] == "row") continue;
    std::map<std::string, int> channelOfName;
    for (const json& target : panel["targets"]) {
      const std::string query = target["query"];
      const std::optional<std::array<std::string, 2>> parts = FieldAndName(query);
      ASSERT_TRUE(parts) << query;
      const std::array<std::string, 3> match{query, (*parts)[0], (*parts)[1]};
      EXPECT_TRUE(written.contains(match[1])) << "no such field: " << query;
      // queried spans the whole dashboard, so a field queried in two panels fails here.
      EXPECT_TRUE(queried.insert(match[1]).second) << "queried twice: " << match[1];
      const int channel = ChannelIndex(match[2]);
      ASSERT_GE(channel, 0) << match[2];
      // The AS name must be a channel whose field key is the queried field, which ties each
      // series' label to its data.
      EXPECT_EQ(InfluxFieldKey(ChannelTable[static_cast<std::size_t>(channel)].name), match[1]) << query;
      // channelOfName is kept per panel, so an override can only name a series queried in the same
      // panel.
      channelOfName[match[2]] = channel;
    }
    for (const json& override : panel["fieldConfig"]["overrides"]) {
      const std::string name = override["matcher"]["options"];
      ASSERT_TRUE(channelOfName.contains(name)) << panel["title"] << ": thresholds for " << name << ", not queried";
      const int channel = channelOfName[name];
      for (const json& property : override["properties"]) {
        // Overrides of other properties, such as units or colours, are not checked.
        if (property["id"] != "thresholds") continue;
        const ChannelLimits shown = LimitsOfSteps(property["value"]["steps"]);
        const ChannelLimits& expected = defaults.Of(channel);
        EXPECT_TRUE(SameLimit(shown.lowRed, expected.lowRed) && SameLimit(shown.lowYellow, expected.lowYellow) &&
                    SameLimit(shown.highYellow, expected.highYellow) && SameLimit(shown.highRed, expected.highRed))
            << name << ": " << property.dump();
        withThresholds.insert(channel);
      }
    }
  }
  // Each written field is queried exactly once.
  EXPECT_EQ(queried, written);
  // A std::set yields the channels ascending and without repeats, so Limited() must list the same
  // channels in that order.
  EXPECT_EQ(std::vector<int>(withThresholds.begin(), withThresholds.end()), defaults.Limited());
}

}  // namespace
}  // namespace corvane
