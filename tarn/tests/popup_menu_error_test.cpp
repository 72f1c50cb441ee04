/*
 * Checks, word for word, the sentences that three pop-up menu errors turn into; an error that
 * carries an item id shows it bare, without quotes.
 */
#include "tarn/popup_menu/popup_menu_error.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

TEST(PopupMenuErrorTest, NamesTheItem) {
  EXPECT_EQ(popup_menu_error_text(popup_menu_error::NoMenuOpen{}), "no pop-up menu is open");
  EXPECT_EQ(popup_menu_error_text(popup_menu_error::MissingItem{"copy"}),
            "the pop-up menu has no item copy");
  EXPECT_EQ(popup_menu_error_text(popup_menu_error::DisabledItem{"paste"}),
            "pop-up menu item paste is disabled");
}

}  // namespace
}  // namespace tarn
