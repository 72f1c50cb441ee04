/*
 * Checks how offsets in a buffer's text map to offsets in what it shows, for masked fields and for
 * an open composition, and what switching a field to secure removes. Both kinds of offset count
 * bytes, and a mask bullet takes three, so one position has different numbers on the two sides. In
 * multi-line mode the mask has a fixed size that does not depend on the secret's length.
 */
#include <gtest/gtest.h>

#include "tarn-edit/edit_buffer.h"

namespace tarn {
namespace {

EditBuffer secret(std::string_view text, LineMode mode) {
  EditBuffer b(text);
  b.set_secure(true);
  b.line_mode = mode;
  return b;
}

TEST(SecureText, OffsetMaps) {
  using Range = std::pair<std::uint64_t, std::uint64_t>;
  const EditBuffer abc = secret("abc", LineMode::SingleLine);
  EXPECT_EQ(abc.display_text().text, "\u2022\u2022\u2022");
  EXPECT_EQ(abc.text_to_display_offset(2), 6u);
  // The third bullet covers display bytes 6 to 9, so an offset inside it goes back to the bullet's
  // start.
  for (std::uint64_t d : {6, 7, 8})
    EXPECT_EQ(abc.display_to_text_offset(d), 2u) << d;
  EXPECT_EQ(abc.display_to_text_offset(9), 3u);
  EXPECT_EQ(abc.display_to_text_offset(100), 3u);

  const EditBuffer tilde = secret("a\u00f1b", LineMode::Auto);
  // The "ñ" is two bytes of text but one bullet: text offset 3 follows two characters, which gives
  // 2 * 3 = 6.
  EXPECT_EQ(tilde.text_to_display_offset(3), 6u);
  EXPECT_EQ(tilde.display_to_text_offset(6), 3u);

  EditBuffer fixed = secret("x", LineMode::MultiLine);
  EXPECT_EQ(fixed.display_text().text.size(), 36u);
  // The fixed mask has no positions inside it, so text offsets 0 and 1 both map to its end, and
  // display offset 5 maps to the end of the text.
  EXPECT_EQ(fixed.text_to_display_offset(0), 36u);
  EXPECT_EQ(fixed.text_to_display_offset(1), 36u);
  EXPECT_EQ(fixed.display_to_text_offset(5), 1u);
  EXPECT_EQ(fixed.text_to_display_range(0, 1), (Range{0, 36}));
  // An empty range maps to an empty one at 0, while a range with text in it takes the whole mask.
  EXPECT_EQ(fixed.text_to_display_range(1, 1), (Range{0, 0}));
  fixed.insert_typed("yz");
  EXPECT_EQ(fixed.display_text().text.size(), 36u) << "an edited secret keeps its fixed mask";

  // An empty secret gets no mask, so offset 4 clamps to 0.
  const EditBuffer empty = secret("", LineMode::MultiLine);
  EXPECT_EQ(empty.display_text().text, "");
  EXPECT_EQ(empty.text_to_display_offset(4), 0u);

  EditBuffer shown = secret("abc", LineMode::SingleLine);
  shown.revealed = true;
  shown.composition = Composition{base::SecretText("k"), std::nullopt, {}};
  EXPECT_EQ(shown.display_text().text, "abc");
  EXPECT_FALSE(shown.display_text().composition) << "a secure field never shows a composition";
  EXPECT_EQ(shown.text_to_display_offset(9), 3u);
}

TEST(SecureText, DisplayRangesAroundAComposition) {
  using Ranges = std::vector<DisplayRange>;
  EditBuffer b("hello");
  b.set_selection(1, 3);
  b.composition = Composition{base::SecretText("XY"), std::nullopt, {}};
  const DisplayText shown = b.display_text();
  EXPECT_EQ(shown.text, "hXYlo");
  EXPECT_EQ(shown.composition, (std::pair<std::uint64_t, std::uint64_t>{1, 3}));
  // "XY" stands in for the selected "el", so the text shows as two ranges with the composition
  // between them. Bytes 1 to 3 of the text are not shown at all.
  EXPECT_EQ(b.display_ranges(0, 5), (Ranges{{0, 1}, {3, 5}}));
  EXPECT_EQ(b.display_ranges(3, 5), (Ranges{{3, 5}}));
  EXPECT_EQ(b.display_ranges(1, 3), Ranges{});

  b.set_caret(2);
  // At a caret the composition hides nothing; it pushes the text after it along by three bytes,
  // from 2 to 5 to 5 to 8.
  b.composition = Composition{base::SecretText("XYZ"), std::nullopt, {}};
  EXPECT_EQ(b.display_ranges(0, 5), (Ranges{{0, 2}, {5, 8}}));
}

TEST(SecureText, SwitchingOnDropsRichContentAndHistory) {
  EditBuffer b("a\nb");
  b.insert_typed("c");
  b.styles = {{StyleKind::Bold, "", 0, 1}};
  b.composition = Composition{base::SecretText("k"), std::nullopt, {}};
  const auto old_history = b.history;
  b.set_secure(true);
  EXPECT_NE(b.history, old_history);
  EXPECT_FALSE(b.history->undo.size());
  EXPECT_TRUE(b.styles.empty());
  EXPECT_TRUE(b.blocks.empty());
  EXPECT_FALSE(b.composition);
  // Both histories are empty from here on, so finding them unequal shows that a new one was made,
  // not the old one cleared.
  const auto first = b.history;
  b.set_secure(true);
  EXPECT_NE(b.history, first) << "each time a new history";
  EXPECT_EQ(b.text.view(), "a\nbc");
}

}  // namespace
}  // namespace tarn
