/*
 * Parses whole argument vectors, program name included. One table of successful parses pins the
 * agent tooling flag and the leftover arguments, and a second test pins the error for an option
 * that ends the line.
 */
#include "tarn/app/dev_args.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

using Args = std::vector<std::string>;

TEST(DevArgs, AgentToolingRequests) {
  struct Case {
    Args args;
    bool agent;
    Args extra;
  };
  // The first element is kept unread, so {"--snap", "x"} asks for nothing and hands both strings
  // back. --scene takes the next string whatever it looks like, so a --snap there is its value and
  // asks for no tooling.
  const Case cases[] = {
      {{"app"}, false, {"app"}},
      {{"app", "--snap", "out.png"}, true, {"app"}},
      {{"app", "--snap=demo"}, false, {"app", "--snap=demo"}},
      {{"app", "--scene", "--snap"}, false, {"app"}},
      {{"app", "--list-scenes"}, true, {"app"}},
      {{"app", "--script", "s.txt"}, true, {"app"}},
      {{"app", "--native", "--script", "s.txt"}, false, {"app"}},
      {{"app", "--trace", "t", "--native"}, false, {"app"}},
      {{"app", "--tree", "t", "--native"}, true, {"app"}},
      {{"--snap", "x"}, false, {"--snap", "x"}},
      {{"app", "--live", "--snapshot", ""}, false, {"app", "--live", "--snapshot", ""}},
  };
  for (const Case& c : cases) {
    auto parsed = parse_dev_args(c.args);
    ASSERT_TRUE(parsed) << c.args.size();
    EXPECT_EQ(parsed->wants_agent_tooling, c.agent) << c.args.back();
    EXPECT_EQ(parsed->extra_args, c.extra) << c.args.back();
  }
}

TEST(DevArgs, AnOptionWithoutItsValueIsAUsageError) {
  for (std::string_view option : {"--snap", "--scene", "--trace"}) {
    EXPECT_EQ(parse_dev_args({"app", "--live", std::string(option)}),
              base::err(std::string(option) + " needs a value"));
  }
}

}  // namespace
}  // namespace tarn
