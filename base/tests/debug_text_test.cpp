/*
 * Compares the quoted form of each text with the expected output.
 */
#include "base/debug_text.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(DebugQuoted, EscapesQuotesBackslashesAndControls) {
  struct Case {
    std::string_view text;
    std::string_view quoted;
  };
  // In the raw literals a backslash is an output character. The zero byte needs an explicit
  // length, since a view built from a C string would end before it.
  const Case cases[] = {
      {"", R"("")"},
      {"plain caf\xc3\xa9", "\"plain caf\xc3\xa9\""},
      {"say \"hi\" \\ now", R"("say \"hi\" \\ now")"},
      {"a\nb\rc\td", R"("a\nb\rc\td")"},
      {std::string_view("\0", 1), R"("\0")"},
      {"\x1b[0m\x7f", R"("\u{1b}[0m\u{7f}")"},
      {"\xc2\x85", R"("\u{85}")"},   // C1 control NEL
      {"\xc2\xa0", "\"\xc2\xa0\""},  // no-break space stands
  };
  for (const Case& c : cases)
    EXPECT_EQ(debug_quoted(c.text), c.quoted) << c.text;
}

}  // namespace
}  // namespace base
