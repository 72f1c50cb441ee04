#include "base/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace base {
namespace {

TEST(Ascii, AnyByteFromU0080OnIsNotAscii) {
  struct Case {
    std::string_view text;
    bool ascii;
  };
  const Case cases[] = {
      {"", true},
      {"plain", true},
      {"\x7f\x01 tabs\tand\nlines", true},
      {"caf\xc3\xa9", false},
      // Before, inside and after the words of eight bytes read at once.
      {"\x80", false},
      {"0123456\x80", false},
      {"01234567\x80", false},
      {"0123456789abcde\xff", false},
      {"0123456789abcdef", true},
      {"0123456789abcdefg", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_ascii(c.text), c.ascii) << c.text;
}

}  // namespace
}  // namespace base
