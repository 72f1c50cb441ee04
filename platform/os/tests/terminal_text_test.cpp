#include "platform/os/terminal_text.h"

#include <gtest/gtest.h>

namespace {

TEST(EscapeControls, WritesControlsAndStrayBytesAsEscapes) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"plain text, café, 日本", "plain text, café, 日本"},
      {"two\nlines\r\n", "two\\nlines\\r\\n"},
      {"\x1b[31mred\x1b[0m\a", "\\x1b[31mred\\x1b[0m\\x07"},
      {"tab\there", "tab\\there"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"del\x7f", "del\\x7f"},
      {"csi \xc2\x9b"
       "31m",
       "csi \\u009b31m"},
      {"nbsp \xc2\xa0 stays", "nbsp \xc2\xa0 stays"},
      {"bad \xff\xfe and cut \xe6\x97", "bad \\xff\\xfe and cut \\xe6\\x97"},
      {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
      {"back\\slash", "back\\slash"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os::escape_controls(c.in), c.out) << c.in;
  }
}

}  // namespace
