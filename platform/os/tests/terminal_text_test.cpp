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
      {"back\\slash", "back\\\\slash"},
      // A written escape reads back as the text, never as the byte it names.
      {"\\x1b and \x1b", "\\\\x1b and \\x1b"},
      // Bidi embeddings, overrides and isolates would reorder what follows.
      {"file\xe2\x80\xaetxt.exe", "file\\u202etxt.exe"},
      {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad", "\\u202a\\u202b\\u202c\\u202d"},
      {"\xe2\x81\xa6i\xe2\x81\xa7j\xe2\x81\xa8k\xe2\x81\xa9", "\\u2066i\\u2067j\\u2068k\\u2069"},
      {"en dash \xe2\x80\x93 and \xe2\x81\xa5 stay", "en dash \xe2\x80\x93 and \xe2\x81\xa5 stay"},
      {"marks \xe2\x80\x8e\xe2\x80\x8f", "marks \\u200e\\u200f"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os::escape_controls(c.in), c.out) << c.in;
  }
}

// JSON text keeps its own escapes; only what JSON leaves raw inside a
// string is escaped, as JSON escapes it.
TEST(EscapeJsonControls, EscapesOnlyWhatJsonLeavesRaw) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {R"({"a":"6\"0\\","b":"\u001b"})", R"({"a":"6\"0\\","b":"\u001b"})"},
      {"{\"c1\":\"\xc2\x85\",\"rlo\":\"\xe2\x80\xae\"}", R"({"c1":"\u0085","rlo":"\u202e"})"},
      {"\"\xe2\x80\x8f\xe2\x81\xa6x\xe2\x81\xa9\"", R"("\u200f\u2066x\u2069")"},
      {"raw \x1b\x01\n\t\b\f\x7f", R"(raw \u001b\u0001\n\t\b\f\u007f)"},
      {"caf\xc3\xa9 \xff", "caf\xc3\xa9 \\xff"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os::escape_json_controls(c.in), c.out) << c.in;
  }
}

}  // namespace
