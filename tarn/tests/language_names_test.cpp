/*
 * Checks how language tags get display names and how lists of them are sorted for a locale. The
 * name tests go from built-in names to names for a given locale, then to an application hook that
 * is asked ahead of both. The hook is global state, so a scope object clears it however the test
 * ends. The sorting tests cover order, comparison and refused locale ids.
 */
#include <gtest/gtest.h>

#include "tarn-spell/language_names.h"
#include "tarn/runtime/input/collation.h"
#include "tarn/runtime/input/language_names.h"

namespace tarn {
namespace {

// Removes the application's hook when a test ends.
struct HookScope {
  explicit HookScope(DisplayNameHook hook) { set_display_name_hook(std::move(hook)); }
  ~HookScope() { set_display_name_hook({}); }
};

TEST(LanguageDisplayNames, HookThenIcuThenTable) {
  const std::vector<std::string> tags = {"pt-BR", "en-GB", "qq-QQ", "fr"};
  EXPECT_EQ(language_display_names(tags, std::nullopt),
            (std::vector<LanguageName>{{"Brazilian Portuguese", "pt-BR"},
                                       {"British English", "en-GB"},
                                       {std::nullopt, "qq-QQ"},
                                       {std::nullopt, "fr"}}));

  const std::vector<LanguageName> french = language_display_names(tags, "fr");
  EXPECT_EQ(french[3], (LanguageName{"fran\u00e7ais", "fr"}));
  EXPECT_EQ(french[2], (LanguageName{std::nullopt, "qq-QQ"}));
  EXPECT_NE(french[0].name, "Brazilian Portuguese") << "ICU names it in French";

  // The hook answers one tag and declines the rest, so "en-GB" still gets its name from the later
  // sources.
  const HookScope hook([](std::string_view tag) -> std::optional<std::string> {
    if (tag == "qq-QQ") return "Quenya";
    return std::nullopt;
  });
  const std::vector<LanguageName> hooked = language_display_names(tags, std::nullopt);
  EXPECT_EQ(hooked[2], (LanguageName{"Quenya", "qq-QQ"}));
  EXPECT_EQ(hooked[1], (LanguageName{"British English", "en-GB"}));
}

TEST(Collation, SortsAsTheLanguageDoes) {
  // Plain byte order would put "étude" after "zebra". The expected order is the unnamed item,
  // "Eagle", "étude", "zebra".
  std::vector<LanguageName> items = {
      {"\u00e9tude", "b"}, {"zebra", "c"}, {"Eagle", "a"}, {std::nullopt, "none"}};
  ASSERT_TRUE(collate_with_icu(items, "en-US"));
  std::vector<std::string> order;
  for (const LanguageName& item : items)
    order.push_back(item.tag);
  EXPECT_EQ(order, (std::vector<std::string>{"none", "a", "b", "c"}));

  const std::optional<Collator> swedish = Collator::open("sv_SE");
  ASSERT_TRUE(swedish);
  EXPECT_TRUE(collation_less("z", "\u00e5", *swedish)) << "å follows z in Swedish";
  const std::optional<Collator> english = Collator::open("en");
  ASSERT_TRUE(english);
  EXPECT_TRUE(collation_less("\u00e5", "z", *english));
  // Equal texts must compare as not less, as a sort's ordering requires.
  EXPECT_FALSE(collation_less("a", "a", *english));
}

TEST(Collation, RefusesLocaleIdsThatAreNotPlain) {
  for (const char* id : {"en US", "en.US", "de@collation=phonebook", "\u00e9"}) {
    // The names start in reverse order, so a sort that ran in spite of the refusal would bring tag
    // "2" to the front.
    std::vector<LanguageName> items = {{"b", "1"}, {"a", "2"}};
    EXPECT_FALSE(collate_with_icu(items, id)) << id;
    EXPECT_EQ(items[0].tag, "1") << "the list stays as it was";
  }
  EXPECT_TRUE(is_plain_locale_id("zh-Hant_TW"));
}

}  // namespace
}  // namespace tarn
