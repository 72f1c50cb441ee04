/*
 * Checks the XDND message code from both sides. One table feeds hand-made items to read_message
 * and asks only whether it accepts them; the other test passes the output of the item writers
 * through read_message and compares the fields, so writer and reader must agree on the layout.
 */
#include <gtest/gtest.h>

#include <variant>

#include "platform/wsys/xdnd_message.h"

namespace wsys::xdnd {
namespace {

TEST(XdndMessages, PeersMessagesAreCheckedBeforeUse) {
  struct Case {
    const char* name;
    Kind kind;
    int format;
    Items items;
    bool read;
  };
  // The first item is the peer's window and may not be 0. An Enter carries its version in the top
  // byte of the second item, hence the shift by 24; versions 3 to 5 are accepted.
  const Case cases[] = {
      {"an Enter of version 5 with two types", Kind::Enter, 32, {7, 5u << 24, 30, 31, 0}, true},
      {"version 3 is the oldest spoken", Kind::Enter, 32, {7, 3u << 24, 30, 0, 0}, true},
      {"version 2 is ignored", Kind::Enter, 32, {7, 2u << 24, 30, 0, 0}, false},
      {"a version above 5 is ignored", Kind::Enter, 32, {7, 6u << 24, 30, 0, 0}, false},
      {"format 8 is no XDND message", Kind::Position, 8, {7, 0, 0, 0, 0}, false},
      {"a message without its window", Kind::Drop, 32, {0, 0, 0, 0, 0}, false},
      {"a Leave", Kind::Leave, 32, {7, 0, 0, 0, 0}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(read_message(c.kind, c.format, c.items).has_value(), c.read) << c.name;
}

TEST(XdndMessages, FieldsReadBackAsWritten) {
  const auto enter = read_message(Kind::Enter, 32, enter_items(9, {40, 41, 42, 43}));
  // std::get on the next line needs both a message and the right alternative.
  ASSERT_TRUE(enter);
  const Enter& e = std::get<Enter>(*enter);
  EXPECT_EQ(e.source, 9u);
  EXPECT_EQ(e.version, kVersion);
  EXPECT_TRUE(e.more_types) << "four types go by XdndTypeList";
  // A message has room for three types, so the fourth is dropped here and only the flag tells of
  // it.
  EXPECT_EQ(e.types, (std::vector<std::uint32_t>{40, 41, 42}));

  const auto position = read_message(Kind::Position, 32, position_items(9, 1919, 1079, 77, 50));
  ASSERT_TRUE(position);
  const Position& p = std::get<Position>(*position);
  EXPECT_EQ(p.x, 1919);
  EXPECT_EQ(p.y, 1079);
  EXPECT_EQ(p.time, 77u);
  EXPECT_EQ(p.action, 50u);
  // x fills the high 16 bits and y the low: -5 clamps to 0 and 70000 to 65535, giving 0x0000FFFF.
  EXPECT_EQ(position_items(9, -5, 70000, 0, 0)[2], 0xFFFFu) << "off-screen points are clamped";

  const auto refused = read_message(Kind::StatusReply, 32, status_items(3, false, 50));
  ASSERT_TRUE(refused);
  EXPECT_FALSE(std::get<StatusReply>(*refused).accepted);
  EXPECT_EQ(std::get<StatusReply>(*refused).action, 0u) << "a refusal names no action";
  const auto finished = read_message(Kind::Finished, 32, finished_items(3, true, 50));
  ASSERT_TRUE(finished);
  EXPECT_TRUE(std::get<Finished>(*finished).accepted);
  EXPECT_EQ(std::get<Finished>(*finished).action, 50u);
}

}  // namespace
}  // namespace wsys::xdnd
