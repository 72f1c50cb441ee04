/*
 * Pins the English text of standard menu items and the index of two tags, so a changed string or a
 * reordered alternative fails here.
 */
#include "tarn/el/menu_item.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

TEST(MenuItemLabel, BuiltInEnglishLabels) {
  using namespace menu_item;
  struct Case {
    StandardMenuItem item;
    const char* label;
  };
  // The count is singular for 1 alone, so 0 takes the plural form, as 2 does.
  const Case cases[] = {
      {Cut{}, "Cut"},
      {SelectAll{}, "Select All"},
      {NoGuessesFound{}, "No Guesses Found"},
      {SpellcheckLanguages{}, "Spellcheck Languages"},
      {Suggestion{"teh"}, "teh"},
      {Language{"en"}, "en"},
      {About{"Morvex"}, "About Morvex"},
      {Hide{"Morvex"}, "Hide Morvex"},
      {HideOthers{}, "Hide Others"},
      {Quit{"Morvex"}, "Quit Morvex"},
      {MoreNestedLines{1}, "1 more nested line"},
      {MoreNestedLines{2}, "2 more nested lines"},
      {MoreNestedLines{0}, "0 more nested lines"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(menu_item_label(c.item), c.label);
}

// An alternative added or removed ahead of either tag shifts its index and fails; one added after
// index 20 goes unnoticed.
TEST(MenuItemLabel, TagsFollowTheTableOrder) {
  EXPECT_EQ(StandardMenuItem(menu_item::Suggestion{}).index(), 10u);
  EXPECT_EQ(StandardMenuItem(menu_item::MoreNestedLines{}).index(), 20u);
}

}  // namespace
}  // namespace tarn
