/*
 * Runs tables of well-formed and broken texts through the UTF-8 functions and compares validity,
 * repair, decoding, conversion and offsets with values written out by hand. The broken texts pin
 * down how many bytes one replacement character stands for, on which the conversions and the
 * offsets depend.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

namespace base {
namespace {

// When the second byte doesn't fit the lead, the lead alone is replaced and the bytes after it are
// judged anew: f4 90 80 80 gives four replacements. In e2 82 the second byte does fit, so the two
// bytes share one.
TEST(Utf8, ValidityAndLossyRepair) {
  struct Case {
    std::string_view text;
    bool valid;
    std::string_view lossy;
  };
  const Case cases[] = {
      {"", true, ""},
      {"plain", true, "plain"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae", true,
       "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae"},
      {"a\xffz", false, "a\xef\xbf\xbdz"},
      {"\xc0\xaf", false, "\xef\xbf\xbd\xef\xbf\xbd"},                  // overlong
      {"\xed\xa0\x80", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // surrogate
      {"\xf4\x90\x80\x80", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {"\xe2\x82", false, "\xef\xbf\xbd"},  // cut short: one maximal subpart
      {"\xe2\x82z", false, "\xef\xbf\xbdz"},
      // Past the first eight bytes, which are checked a word at a time.
      {"eight by\xc3\xa9tes and more", true, "eight by\xc3\xa9tes and more"},
      {"sixteen bytes ok\xff", false, "sixteen bytes ok\xef\xbf\xbd"},
      {"0123456\xe2\x82\xac", true, "0123456\xe2\x82\xac"},
      {"01234567\xe2\x82", false, "01234567\xef\xbf\xbd"},
      // Two repairs, each between runs kept whole.
      {"a run of eight\xff then \xc3\xa9 more\xfe!", false,
       "a run of eight\xef\xbf\xbd then \xc3\xa9 more\xef\xbf\xbd!"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.text;
    EXPECT_EQ(utf8_lossy(c.text), c.lossy) << c.text;
  }
}

// For a broken character, `length` counts the bytes accepted before the failure: f0 9f 'z' gives
// 2, so a reader that steps by it goes on at the 'z' and loses no good byte.
TEST(Utf8, DecodesOneCharacterWithItsLength) {
  struct Case {
    std::string_view text;
    char32_t code_point;
    std::uint32_t length;
    bool valid;
  };
  const Case cases[] = {
      {"A", U'A', 1, true},
      {"\xc3\xa9", U'\u00e9', 2, true},
      {"\xe2\x82\xac", U'\u20ac', 3, true},
      {"\xf0\x9f\x8e\xae", U'\U0001f3ae', 4, true},
      {"\xf4\x8f\xbf\xbf", U'\U0010ffff', 4, true},
      {"\x80", kReplacementCharacter, 1, false},          // lone continuation
      {"\xc1\xbf", kReplacementCharacter, 1, false},      // overlong two-byte form
      {"\xe0\x80\x80", kReplacementCharacter, 1, false},  // overlong three-byte form
      {"\xed\xbf\xbf", kReplacementCharacter, 1, false},  // surrogate
      {"\xf0\x9f\x8e", kReplacementCharacter, 3, false},  // cut short after three
      {"\xf0\x9fz", kReplacementCharacter, 2, false},
      {"\xf5\x80\x80\x80", kReplacementCharacter, 1, false},
  };
  for (const Case& c : cases) {
    Utf8Char got = decode_utf8(c.text, 0);
    EXPECT_EQ(got.code_point, c.code_point) << c.text;
    EXPECT_EQ(got.length, c.length) << c.text;
    EXPECT_EQ(got.valid, c.valid) << c.text;
  }
}

TEST(Utf8, Utf16ConversionAndOffsets) {
  // "a", "é" (2 bytes), "€" (3 bytes), "🎮" (4 bytes, a surrogate pair).
  std::string_view text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xae";
  EXPECT_EQ(utf8_to_utf16(text), u"a\u00e9\u20ac\U0001f3ae");
  EXPECT_EQ(utf16_to_utf8(u"a\u00e9\u20ac\U0001f3ae"), text);
  // A high surrogate with no low one after it becomes U+FFFD alone; the "x" behind it must not be
  // swallowed as its other half.
  EXPECT_EQ(utf16_to_utf8(std::u16string(1, char16_t{0xD800}) + u"x"), "\xef\xbf\xbdx");
  EXPECT_EQ(utf8_to_utf16("\xffz"), u"\ufffdz");

  struct Offsets {
    std::size_t byte;
    std::size_t unit;
  };
  // The starts of the four characters and the end of the text. The last character takes four bytes
  // but two units, hence the step from (6, 3) to (10, 5).
  const Offsets both_ways[] = {{0, 0}, {1, 1}, {3, 2}, {6, 3}, {10, 5}};
  for (const Offsets& o : both_ways) {
    EXPECT_EQ(utf16_offset(text, o.byte), o.unit) << o.byte;
    EXPECT_EQ(utf8_offset(text, o.unit), o.byte) << o.unit;
  }
  EXPECT_EQ(utf16_offset(text, 2), 1u);   // inside "é": its start
  EXPECT_EQ(utf8_offset(text, 4), 6u);    // between the surrogates: the pair's start
  EXPECT_EQ(utf16_offset(text, 99), 5u);  // past the end: the end
  EXPECT_EQ(utf8_offset(text, 99), 10u);

  Utf16Text mapped = utf16_with_offsets(text);
  EXPECT_EQ(mapped.units.size(), 5u);
  // Five units and a closing entry: both halves of the surrogate pair give byte 6, where their
  // character starts, and the last entry is the text's length.
  EXPECT_EQ(mapped.byte_of_unit, (std::vector<std::uint32_t>{0, 1, 3, 6, 6, 10}));
}

}  // namespace
}  // namespace base
