#include <gtest/gtest.h>

#include <sstream>

#include "cli.h"

namespace corvane {
namespace {

// Live runs refuse what they cannot do before they connect to anything.
TEST(LiveOptions, BadArgumentsAreUsageErrorsWithAClearMessage) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--tnc", "localhost"}, "--tnc needs HOST:PORT, not localhost"},
      {{"--tnc", "localhost:"}, "--tnc needs HOST:PORT, not localhost:"},
      {{"--tnc", ":8001"}, "--tnc needs a host before the port"},
      {{"--tnc", "localhost:0"}, "the port must be a number from 1 to 65535, not 0"},
      {{"--tnc", "localhost:65536"}, "the port must be a number from 1 to 65535, not 65536"},
      {{"--tnc", "localhost:80x"}, "the port must be a number from 1 to 65535, not 80x"},
      {{"--tnc", "no-such-host.invalid:8001"}, "unknown host no-such-host.invalid: "},
      {{"--tnc", "localhost:8001", "--follow", "a.kss"}, "--tnc and --follow cannot be used together"},
      {{"--tnc", "localhost:8001", "day.kss"}, "takes no log files"},
      {{"--follow", "a.kss", "--tlm", "-"}, "--tlm cannot be used with --tnc or --follow"},
      {{"--follow", "a.kss", "--record-log", "/tmp"}, "--record-log goes with --tnc"},
      {{"--tnc", "localhost:8001", "--csv", "-", "--jsonl", "-"}, "only one output can go to standard output"},
      {{"--tnc"}, "--tnc needs a value"},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(RunCli(c.args, {out, err}, '.'), 2) << c.message;
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    EXPECT_TRUE(out.str().empty());
  }
}

}  // namespace
}  // namespace corvane
