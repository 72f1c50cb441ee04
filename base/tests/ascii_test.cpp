/*
 * Runs the ASCII check and the case-blind comparison over tables of literal inputs, where a
 * failing row prints its own text.
 */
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

TEST(EqIgnoreAsciiCase, FoldsOnlyAsciiLettersAndNeverMatchesEmpty) {
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  // The É row's last bytes, 0x89 and 0xa9, differ only in bit 0x20, the bit that also separates
  // ASCII cases, so folding that bit without first checking for a letter would match them. The
  // long rows put their last difference in the final byte, and the 17-byte row has one letter left
  // over after sixteen.
  const Case cases[] = {
      {"", "", false},
      {"0000:03:00.0", "0000:03:00.0", true},
      {"GeForce", "geforce", true},
      {"geforce", "geforc", false},
      {"\xc3\x89", "\xc3\xa9", false},  // É and é differ
      {"0000:0A:00.0-long-bus-id-text", "0000:0a:00.0-LONG-BUS-ID-TEXT", true},
      {"0000:0A:00.0-long-bus-id-texT", "0000:0a:00.0-LONG-BUS-ID-TEXx", false},
      {"abcdefghijklmnopQ", "ABCDEFGHIJKLMNOPq", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(eq_ignore_ascii_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace base
