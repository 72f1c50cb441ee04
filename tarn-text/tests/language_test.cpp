/*
 * Checks the choices made before shaping: how installed families are ranked, which language and
 * emoji form a text calls for, and how a CSS-like family list is read. The functions under test
 * are called directly with small literal inputs, so no fonts are loaded and the tests share only
 * the Japanese pattern table. Text positions in the expected values are byte offsets into UTF-8.
 */
#include <gtest/gtest.h>

#include "platform/textlayout/unicode.h"
#include "tarn-text/fonts/fallback.h"
#include "tarn-text/fonts/family_list.h"
#include "tarn-text/fonts/language.h"
#include "tarn-text/fonts/ranking.h"

namespace tarn {
namespace {

// The first list holds wanted name fragments, best first, and the place in it is the rank. The
// second list rules a name out even if a wanted fragment matches.
const FallbackPatterns kJapanese{
    {"Hiragino Sans", "Hiragino Kaku Gothic", "ヒラギノ角ゴ", "Yu Gothic", "Meiryo", "CJK JP",
     "Noto Sans JP", "Source Han Sans JP"},
    {" GB"}};

TEST(Ranking, JapaneseFragments) {
  std::vector<std::optional<std::string>> names = {"Hiragino Sans GB", "Noto Sans JP", std::nullopt,
                                                   "Yu Gothic UI", "Arial"};
  // Pairs are (rank, index into names), in input order and not yet sorted. "Noto Sans JP" matches
  // fragment 6 and "Yu Gothic UI" fragment 3, while "Hiragino Sans GB" matches fragment 0 but is
  // ruled out by " GB".
  EXPECT_EQ(rank_families_by_fragments(names, kJapanese),
            (std::vector<RankedFamily>{{6, 1}, {3, 3}}));
  // Ranked names come first, lowest rank leading (3 before 1); the rest, including the missing
  // name, follow in their input order.
  EXPECT_EQ(ranked_order(names, kJapanese), (std::vector<size_t>{3, 1, 0, 2, 4}));
  std::vector<size_t> chosen = {1, 3};
  EXPECT_EQ(remaining_family_indices(5, chosen), (std::vector<size_t>{0, 2, 4}));
}

TEST(Ranking, EmojiNamesAndSymbolOrder) {
  EXPECT_TRUE(name_contains_emoji("Segoe UI Emoji"));
  EXPECT_FALSE(name_contains_emoji("emoji font"));
  std::vector<std::string_view> names = {"Segoe UI Symbol", "Other",           "Arial",
                                         "Segoe UI",        "Times New Roman", "More"};
  // The sort has to be stable: "Other" and "More" have no order between them and keep their input
  // order.
  std::stable_sort(names.begin(), names.end(), symbol_family_before);
  EXPECT_EQ(names, (std::vector<std::string_view>{"Other", "More", "Segoe UI", "Arial",
                                                  "Times New Roman", "Segoe UI Symbol"}));
}

TEST(Ranking, EvictionCandidates) {
  std::vector<EvictionEntry> entries = {
      {1, 5, 1, 100}, {2, 0, 1, 100}, {3, 9, 2, 100}, {4, 10, 1, 50}};
  // At 10, entry 1 was last at 5 and entry 4 at 10, which gives the ages 5 and 0. Entry 2, with 0
  // in the second place, and entry 3, with 2 in the third, are no candidates.
  EXPECT_EQ(layout_eviction_candidates(entries, 10),
            (std::vector<EvictionCandidate>{{1, 5, 100}, {4, 0, 50}}));
}

TEST(InferCjkLanguage, Cases) {
  struct Case {
    const char* text;
    std::optional<std::string> style;
    std::optional<std::string> expected;
  };
  // Kana, Hangul and Bopomofo settle the language by themselves. Han alone is ambiguous, so a
  // Japanese style language is kept as given, while "en" says nothing about Han and the result
  // falls back to "zh-CN". Text without any of these scripts yields no language.
  const Case cases[] = {
      {"plain", std::nullopt, std::nullopt},
      {"\xE6\x97\xA5\xE3\x81\xB2", std::nullopt, "ja"},  // Han then kana
      {"\xE6\x97\xA5\xE3\x81\xB2", "zh-CN", "ja"},       // the first kana decides
      {"\xE6\x97\xA5\xE6\x9C\xAC", "ja-JP", "ja-JP"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", "en", "zh-CN"},
      {"\xED\x95\x9C", std::nullopt, "ko"},
      {"\xE3\x84\x85", std::nullopt, "zh-TW"},
      {"\xD7\xA9 hello", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(infer_cjk_language(c.text, c.style), c.expected) << c.text;
}

TEST(EmojiSets, PictographicAndGraphemes) {
  // U+1FFFD here and U+1FFFE below stand on either side of the upper bound of the range.
  for (char32_t c : {U'\U0001F600', U'\U0001FFFD', U'\u00A9', U'\u00AE'})
    EXPECT_TRUE(is_emoji_pictographic(c));
  for (char32_t c : {U'#', U'\u00AA', U'\U0001F1E6', U'\U0001FFFE', U'\u2605'})
    EXPECT_FALSE(is_emoji_pictographic(c));
  // The same heart is text or emoji by its variation selector, U+FE0E or U+FE0F. A flag counts as
  // a pair, although a single regional indicator is not pictographic.
  std::vector<char32_t> smile = {0x1F600}, text_heart = {0x2764, 0xFE0E}, heart = {0x2764, 0xFE0F},
                        flag = {0x1F1E9, 0x1F1EA}, heart_on_fire = {0x2764, 0x200D, 0x1F525};
  EXPECT_TRUE(textlayout::is_emoji_presentation(smile));
  EXPECT_FALSE(textlayout::is_emoji_presentation(text_heart));
  EXPECT_TRUE(textlayout::is_emoji_presentation(heart));
  EXPECT_TRUE(textlayout::is_emoji_presentation(flag));
  EXPECT_TRUE(textlayout::is_emoji_presentation(heart_on_fire));  // a ZWJ sequence
}

TEST(RunStacks, EmojiAndMathRuns) {
  std::string text = "a\xF0\x9F\x98\x80\xF0\x9F\x98\x83 x\xF0\x9D\x90\x80y";
  // The span runs past the 16 bytes of text, which must do no harm. The two emoji, bytes 1 to 5
  // and 5 to 9, join into one range; the plain letters around U+1D400 get none.
  std::vector<ByteSpan> monospace = {{10, 20}};
  std::vector<RunStackRange> runs = run_stack_ranges(text, monospace);
  EXPECT_EQ(runs, (std::vector<RunStackRange>{{1, 9, 1}, {11, 15, 2}}));
}

TEST(FamilyLists, ParsingAndTheWindowsTable) {
  // Unquoted names have their inner spaces collapsed, a generic keyword is lowercased and flagged,
  // and a comma within quotes does not split the name.
  EXPECT_EQ(parse_family_list("Inter, 'Segoe UI',  Noto   Sans , SANS-SERIF,\"A, B\""),
            (std::vector<FamilyEntry>{{"Inter", false},
                                      {"Segoe UI", false},
                                      {"Noto Sans", false},
                                      {"sans-serif", true},
                                      {"A, B", false}}));
  EXPECT_TRUE(names_ui_monospace("Inter, ui-monospace"));
  // Quotes turn the keyword into an ordinary family name, so it no longer counts as the generic
  // one.
  EXPECT_FALSE(names_ui_monospace("'ui-monospace'"));
  EXPECT_EQ(linux_family_names("segoe ui emoji"), (std::vector<std::string>{"Noto Color Emoji"}));
  EXPECT_EQ(linux_family_names("Consolas"),
            (std::vector<std::string>{"DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono"}));
  // A name without a substitute comes back as itself, so the result still holds a family to look
  // up.
  EXPECT_EQ(linux_family_names("Inter"), (std::vector<std::string>{"Inter"}));
}

}  // namespace
}  // namespace tarn
