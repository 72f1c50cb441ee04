/*
 * Feeds single reply lines to parse_ipc_response and checks either the fields it yields or the
 * exact error text, whose line and column are part of what is tested.
 */
#include "src/ipc_response.h"

#include <gtest/gtest.h>

namespace morvex {
namespace {

TEST(IpcResponse, ReadsTheReplyEnvelope) {
  // The space after the closing brace is accepted, and so is a repeated key inside the unknown
  // "extra" field. The dump lists "a" before "b", although the reply has them the other way round.
  auto r = parse_ipc_response(
      R"({"request_id":"x","success":true,"data":{"b":1,"a":[2]},"extra":{"k":1,"k":2}} )");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->request_id, "x");
  EXPECT_TRUE(r->success);
  ASSERT_TRUE(r->data);
  EXPECT_EQ(r->data->dump(), R"({"a":[2],"b":1})");
  EXPECT_FALSE(r->error);

  auto null_data =
      parse_ipc_response(R"({"success":false,"data":null,"error":null,"request_id":""})");
  ASSERT_TRUE(null_data) << null_data.error();
  EXPECT_FALSE(null_data->data);
  EXPECT_FALSE(null_data->error);
}

TEST(IpcResponse, RefusesMalformedLines) {
  struct Case {
    std::string line;
    std::string error;
  };
  // Columns count from 1. The plain object ends at column 33, so after a space the stray x is at
  // 35, while a NUL or second brace directly behind it is at 34.
  const Case cases[] = {
      {R"({"request_id":"x","success":true} x)", "trailing characters at line 1 column 35"},
      {std::string(R"({"request_id":"x","success":true})") + '\0' + "x",
       "trailing characters at line 1 column 34"},
      {R"({"request_id":"x","success":true}{})", "trailing characters at line 1 column 34"},
      {R"({"request_id":"x"})", "missing field `success` at line 1 column 18"},
      {R"({"request_id":"x","success":"true"})",
       "invalid type: string \"true\", expected a boolean at line 1 column 34"},
      {R"({"request_id":"x","success":true,"success":true})",
       "duplicate field `success` at line 1 column 43"},
      {R"({"request_id":"x","success":false,"error":7})",
       "invalid type: integer `7`, expected a string at line 1 column 43"},
      {R"({"success":true})", "missing field `request_id` at line 1 column 16"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const auto& c : cases) {
    auto r = parse_ipc_response(c.line);
    ASSERT_FALSE(r) << c.line;
    EXPECT_EQ(r.error(), c.error) << c.line;
  }
}

}  // namespace
}  // namespace morvex
