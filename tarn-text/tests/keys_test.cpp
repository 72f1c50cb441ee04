/*
 * Pins down which inputs count towards the keys of text layouts, by comparing keys with one
 * another and never with fixed numbers. The key of text, spans and style comes first, and its
 * result is passed on to the functions that add width, blocks and further inputs. An input that
 * changes the layout must change the key, and one that does not must leave it alone, so that equal
 * layouts share a key.
 */
#include "tarn-text/fonts/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn {
namespace {

TEST(LayoutKeys, SpansOutsideTheKey) {
  TextStyle style;
  TextSpan red;
  red.color = SpanColor{1, 0, 0, 1};
  red.end = 3;
  red.monospace = true;
  // Copied from red so that the two spans differ in colour alone; colour does not enter the key,
  // while red's monospace flag does.
  TextSpan blue = red;
  blue.color = SpanColor{0, 0, 1, 1};
  // With start equal to end the span covers no text, so even its weight of 700 must leave the
  // plain key as it was.
  TextSpan empty;
  empty.weight = 700;
  empty.start = empty.end = 3;
  uint64_t plain = hash_text_and_style("abc", {}, style, 1);
  EXPECT_EQ(hash_text_and_style("abc", std::vector{red}, style, 1),
            hash_text_and_style("abc", std::vector{blue}, style, 1));
  EXPECT_EQ(hash_text_and_style("abc", std::vector{empty}, style, 1), plain);
  EXPECT_NE(hash_text_and_style("abc", std::vector{red}, style, 1), plain);
  EXPECT_NE(hash_text_and_style("abc", {}, style, 2), plain);
}

TEST(LayoutKeys, ShortcutsAndInputsThatCount) {
  TextStyle style;
  uint64_t text_key = hash_text_and_style("abc", {}, style, 1);
  EXPECT_EQ(hash_text_layout_key("abc", {}, style, 1, false, {}), text_key);
  EXPECT_NE(hash_text_layout_key("abc", {}, style, 1, true, {}), text_key);
  // With no width, 0 and no blocks there is nothing to add, so the text key comes back unchanged;
  // a 1 as the third argument already ends the shortcut.
  EXPECT_EQ(hash_layout_key(text_key, std::nullopt, 0, std::nullopt), text_key);
  EXPECT_NE(hash_layout_key(text_key, std::nullopt, 1, std::nullopt), text_key);
  EXPECT_NE(hash_layout_key(text_key, 200.0f, 0, std::nullopt),
            hash_layout_key(text_key, 300.0f, 0, std::nullopt));
  std::vector<BlockStyle> bullets = {{BlockKind::BulletItem, 0}},
                          deeper = {{BlockKind::BulletItem, 1}};
  std::vector<BlockStyle> quote = {{BlockKind::Quote, 0}}, quote_deeper = {{BlockKind::Quote, 1}};
  EXPECT_NE(hash_layout_key(text_key, 200.0f, 0, bullets),
            hash_layout_key(text_key, 200.0f, 0, deeper));
  // A quote's level does not change its indent, so it stays out of the key.
  EXPECT_EQ(hash_layout_key(text_key, 200.0f, 0, quote),
            hash_layout_key(text_key, 200.0f, 0, quote_deeper));
  EXPECT_NE(hash_layout_cache_key(text_key, 1, 0, 200, 0, std::nullopt),
            hash_layout_cache_key(text_key, 1, 1, 200, 0, std::nullopt));
}

TEST(LayoutKeys, StyleFieldsChangeTheKey) {
  TextStyle base;
  uint64_t key = hash_text_and_style("x", {}, base, 1);
  // Every copy gets one changed field, so a field left out of the hash fails its own round. The
  // new values have to differ from the defaults for this to work.
  std::vector<TextStyle> changed(7, base);
  changed[0].font_size = 17;
  changed[1].weight = 500;
  changed[2].family_kind = FamilyKind::Monospace;
  changed[3].italic = true;
  changed[4].feature_settings = "\"tnum\"";
  changed[5].optical_size_mode = OpticalSizeMode::Fixed;
  changed[6].letter_spacing = 0.5f;
  for (const TextStyle& style : changed)
    EXPECT_NE(hash_text_and_style("x", {}, style, 1), key);
  TextStyle fixed_size = base;
  fixed_size.optical_size = 12;  // only read in mode 2
  EXPECT_EQ(hash_text_and_style("x", {}, fixed_size, 1), key);
}

}  // namespace
}  // namespace tarn
