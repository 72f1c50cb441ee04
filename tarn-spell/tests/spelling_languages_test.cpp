/*
 * Checks how language tags are matched, chosen, read from the environment and named, mostly with
 * tables of cases run in a loop. Matching and choosing get all their input as arguments, and the
 * environment comes from a reader the test supplies, so the machine's own settings do not matter
 * there. Only the generation test changes the shared list of chosen languages, and it leaves that
 * list empty.
 */
#include "tarn-spell/spelling_languages.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tarn-spell/language_names.h"

namespace tarn {
namespace {

using Tags = std::vector<std::string>;

TEST(SpellingLanguageMatch, SameTagThenPrimaryThenSamePrimary) {
  struct Case {
    const char* requested;
    Tags supported;
    std::optional<std::string> match;
  };
  // Letter case, outer blanks and the choice of "-" or "_" do not count, and the result is spelled
  // as in the supported list. "fr-CA" prefers a bare "fr" to "fr_FR". "frx" does not match "fr",
  // as primary subtags are compared whole, and an empty one matches nothing.
  const Case cases[] = {
      {"EN_us", {"de_DE", "en_US"}, "en_US"}, {" fr-CA ", {"fr", "fr_FR"}, "fr"},
      {"fr-CA", {"de_DE", "fr_FR"}, "fr_FR"}, {"de-CH", {"de_DE", "en_US"}, "de_DE"},
      {"frx-CA", {"fr_FR"}, std::nullopt},    {"", {"en_US"}, std::nullopt},
      {"-US", {"en_US"}, std::nullopt},       {"_US", {"en_US"}, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(match_spelling_language(c.requested, c.supported), c.match) << c.requested;
}

TEST(SpellingLanguageChoice, DerivesFromChosenElsePreferredWithEnglishAdded) {
  struct Case {
    const char* name;
    Tags chosen;
    Tags preferred;
    Tags supported;
    Tags effective;
  };
  // The first tag of each primary subtag wins, so en-GB keeps en-US out. Preferred tags count only
  // when no chosen tag is supported: "xx" falls back to fr-FR. English is added last, and only to
  // a list made from preferred tags that has none yet.
  const Case cases[] = {
      {"one per primary subtag",
       {},
       {"en-GB", "en-US", "de-DE"},
       {"en-GB", "en-US", "de-DE"},
       {"en-GB", "de-DE"}},
      {"English added", {}, {"fr-FR"}, {"en-US", "fr-FR"}, {"fr-FR", "en-US"}},
      {"by the primary subtag", {}, {"de-CH"}, {"de-DE", "en-US"}, {"de-DE", "en-US"}},
      {"chosen in mixed case", {"EN_us"}, {"fr-FR"}, {"en-US", "fr-FR"}, {"en-US"}},
      {"chosen all unsupported", {"xx"}, {"fr-FR"}, {"en-US", "fr-FR"}, {"fr-FR", "en-US"}},
      {"no English to add", {}, {"fr-FR"}, {"fr-FR"}, {"fr-FR"}},
      {"no checker", {"en-US"}, {"en-US"}, {}, {}},
      {"Brazilian locale, only English installed", {}, {"pt_BR"}, {"en_US"}, {"en_US"}},
  };
  for (const Case& c : cases) {
    // The supported list's own spelling of US English, "en-US" or "en_US"; it stays empty when the
    // case does not support it.
    std::optional<std::string> en_us;
    for (const std::string& tag : c.supported)
      if (same_language_tag(tag, "en-US")) en_us = tag;
    EXPECT_EQ(derive_spelling_languages(c.chosen, c.preferred, c.supported, en_us), c.effective)
        << c.name;
  }
}

TEST(SpellingLanguageChoice, GenerationMovesOnlyWhenTheListChanges) {
  const std::uint64_t start = spelling_generation();
  set_spelling_languages({"en-US", "de-DE"});
  set_spelling_languages({"en-US", "de-DE"});
  EXPECT_EQ(spelling_generation(), start + 1) << "the same list twice advances once";
  set_spelling_languages({"de-DE", "en-US"});
  set_spelling_languages({"de-de", "en-US"});
  // One step for the first list, one for the new order and one for "de-de"; the repeated list adds
  // none.
  EXPECT_EQ(spelling_generation(), start + 3) << "order and case are changes";
  EXPECT_EQ(chosen_spelling_languages(), (Tags{"de-de", "en-US"}));
  set_spelling_languages({});
  EXPECT_TRUE(chosen_spelling_languages().empty());
}

TEST(PreferredUiLanguages, ReadsLanguageElseTheFirstLocaleSet) {
  struct Case {
    std::map<std::string, std::string> env;
    Tags languages;
  };
  // LANGUAGE may list several tags and goes before LANG, but counts as unset when empty. The
  // codeset and modifier are cut off: "sr_RS.UTF-8@latin" gives "sr_RS". C and POSIX name no
  // language.
  const Case cases[] = {
      {{{"LANG", "pt_BR.UTF-8"}}, {"pt_BR"}},
      {{{"LANGUAGE", "de:fr"}, {"LANG", "en_GB.UTF-8"}}, {"de", "fr"}},
      {{{"LANGUAGE", ""}, {"LANG", "en_GB.UTF-8"}}, {"en_GB"}},
      {{{"LC_ALL", "sr_RS.UTF-8@latin"}, {"LANG", "en_GB"}}, {"sr_RS"}},
      {{{"LC_MESSAGES", "fr_CA"}, {"LANG", "en_GB"}}, {"fr_CA"}},
      {{{"LANG", "C"}}, {}},
      {{{"LANG", "POSIX"}}, {}},
      {{{"LANG", "C.UTF-8"}}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    // Static, so the lambda can use it without a capture; it is pointed at each case in turn.
    static const std::map<std::string, std::string>* env = nullptr;
    env = &c.env;
    const EnvReader read = [](const char* name) -> const char* {
      const auto at = env->find(name);
      return at == env->end() ? nullptr : at->second.c_str();
    };
    EXPECT_EQ(preferred_ui_languages(read), c.languages) << c.languages.size();
  }
}

TEST(RegionalLanguageName, TableTagsMatchLoosely) {
  for (const char* tag : {"en-GB", "en_gb", "EN-GB", " \ten-GB\u00a0"}) {
    EXPECT_EQ(regional_language_name(tag), "British English") << tag;
  }
  EXPECT_EQ(regional_language_name("zh-hant"), "Traditional Chinese");
  EXPECT_EQ(regional_language_name("es_419"), "Latin American Spanish");
  EXPECT_FALSE(regional_language_name("de-DE"));
  // A table tag must match whole, not just as a prefix.
  EXPECT_FALSE(regional_language_name("en-GBx"));
  EXPECT_FALSE(regional_language_name(""));
}

TEST(IcuLanguageName, NamesInTheDisplayLanguage) {
  const std::optional<std::string> german = icu_language_name("en-US", "de");
  ASSERT_TRUE(german);
  // Looks only for the language's name, leaving the wording of the region to ICU.
  EXPECT_NE(german->find("Englisch"), std::string::npos) << *german;
  EXPECT_EQ(icu_language_name("fr", "en"), "French");
  EXPECT_FALSE(icu_language_name("xx-unknown", "en")) << "no substitute for a tag ICU lacks";
  // In each pair one argument holds a character that no language tag may have: a space, a dot, an
  // accented letter or an at sign.
  for (const auto& [tag, display] :
       {std::pair{"en US", "de"}, {"en-US", "de.UTF-8"}, {"en-US", "d\u00e9"}, {"en@x", "de"}}) {
    EXPECT_FALSE(icu_language_name(tag, display)) << tag << " in " << display;
  }
}

}  // namespace
}  // namespace tarn
