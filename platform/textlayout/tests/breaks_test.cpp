#include "platform/textlayout/breaks.h"

#include <gtest/gtest.h>

namespace textlayout {
namespace {

TEST(WordBreaksInside, MovedByBaseAndStrictlyInside) {
  const std::vector<uint32_t> breaks{0, 2, 5, 7, 9};
  // A run at 10..19 of a longer text: its start and end are no breaks.
  EXPECT_EQ(word_breaks_inside(breaks, 10, 10, 19), (std::vector<uint32_t>{12, 15, 17}));
  EXPECT_EQ(word_breaks_inside(breaks, 0, 2, 9), (std::vector<uint32_t>{5, 7}));
  EXPECT_TRUE(word_breaks_inside(breaks, 0, 4, 5).empty());
  EXPECT_TRUE(word_breaks_inside({}, 3, 0, 100).empty());
}

// Where a new line may (Allowed) or must (Mandatory) start: the byte offset
// after the character the opportunity follows.
struct Opportunity {
  uint32_t at;
  BreakAfter kind;
  bool operator==(const Opportunity&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Opportunity& o) {
  return out << o.at << (o.kind == BreakAfter::Mandatory ? "!" : "");
}

std::vector<Opportunity> opportunities(std::string_view text, std::string_view locale = {}) {
  std::vector<BreakAfter> breaks = line_break_opportunities(text, locale);
  EXPECT_EQ(breaks.size(), text.size());
  std::vector<Opportunity> out;
  for (uint32_t i = 0; i < breaks.size(); ++i) {
    if (breaks[i] != BreakAfter::None) out.push_back({i + 1, breaks[i]});
  }
  return out;
}

constexpr BreakAfter A = BreakAfter::Allowed;
constexpr BreakAfter M = BreakAfter::Mandatory;

TEST(LineBreakOpportunities, Uax14Table) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Opportunity> expected;
  };
  const Case cases[] = {
      // Regional indicators pair up (LB30a); a pair is never split.
      {"flag alone", "🇯🇵", {}},
      {"flag between words", "a 🇩🇪 b", {{2, A}, {11, A}}},
      {"two flags", "🇯🇵🇩🇪", {{8, A}}},
      {"three indicators", "🇯🇵🇩", {{8, A}}},
      // Emoji ZWJ sequences and modifiers stay whole (LB8a, LB30b).
      {"family", "👨‍👩‍👧", {}},
      {"modifier", "a👍🏽b", {{1, A}, {9, A}}},
      {"keycap", "x 1️⃣ y", {{2, A}, {10, A}}},
      // Ideographs break anywhere, but not before closing punctuation or
      // (strict) small kana.
      {"CJK", "日本語、テスト。", {{3, A}, {6, A}, {12, A}, {15, A}, {18, A}}},
      {"small kana", "ファイル", {{6, A}, {9, A}}},
      // Without the dictionary segmenter Thai breaks at spaces only (LB1).
      {"Thai", "ภาษาไทย ง่าย", {{22, A}}},
      {"Tai Ahom, four bytes a character", "\U00011700\U0001171D \U00011700", {{9, A}}},
      {"Thai beside a broken byte", "ก\xffข ค", {{8, A}}},
      {"hyphen", "well-known", {{5, A}}},
      {"no-break space", "a\u00A0b c", {{5, A}}},
      {"URL", "https://example.com/a-b?c=d", {{8, A}, {20, A}, {22, A}, {24, A}}},
      {"LF", "a\nb", {{2, M}}},
      {"CRLF", "a\r\nb", {{3, M}}},
      {"line separator", "a\u2028b", {{4, M}}},
      {"final LF", "a b\n", {{2, A}}},
      {"empty", "", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(opportunities(c.text), c.expected) << c.name;
}

TEST(LineBreakOpportunities, MalformedTextKeepsOneEntryPerByte) {
  for (std::string text : {std::string("a\xff b"), std::string("\xe3\x81"), std::string("\x80 x")})
    opportunities(text);
}

TEST(EngineWordBoundaries, WithoutDictionaries) {
  struct Case {
    std::string text;
    std::vector<uint32_t> expected;
  };
  const Case cases[] = {
      {"Hello, world", {5, 6, 7, 12}},
      {"日本語", {3, 6, 9}},
      {"ภาษาไทย", {3, 6, 9, 12, 15, 18, 21}},
      {"한국어 단어", {9, 10, 16}},
      {"カタカナ語", {12, 15}},
      {"🇯🇵 ok", {8, 9, 11}},
      {"", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(uax29_word_boundaries(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace textlayout
