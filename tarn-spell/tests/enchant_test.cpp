#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "morvex_paths.h"
#include "tarn-spell/checker_set.h"
#include "tarn-spell/spell_broker.h"
#include "tarn-spell/spelling_languages.h"
#include "tarn-spell/spelling_service.h"
#include "testing/enchant_folder.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"

namespace tarn {
namespace {

using EnchantRanges = std::vector<SpellingRange>;

std::string fixture(const char* name) {
  std::ifstream in(std::filesystem::path(MORVEX_SOURCE_DIR) / "tarn-spell/tests/dictionary" / name);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// Enchant with no dictionary but the small test one, in a configuration
// folder of the test's own: its hunspell provider reads dictionaries from
// there before the system's, and keeps the personal word list there.
class EnchantSpelling : public ::testing::Test {
 protected:
  EnchantSpelling() {
    folder_.write("enchant/hunspell/xx_TEST.aff", fixture("xx_TEST.aff"));
    folder_.write("enchant/hunspell/xx_TEST.dic", fixture("xx_TEST.dic"));
    set_spelling_languages({"xx-TEST"});
  }
  ~EnchantSpelling() override;

  testing::TempFolder folder_;
  testing::ScopedEnv config_{testing::kEnchantFolderVariable,
                             testing::enchant_folder_below(folder_.path()).second};
};

EnchantRanges enchant_ranges_once_known(std::string_view text, const EnchantRanges& want) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  EnchantRanges got;
  while (std::chrono::steady_clock::now() < deadline) {
    got = *spelling_ranges(text);
    if (got == want) return got;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return got;
}

// The worker may still be opening a dictionary under the folder after the
// test's last look, and Enchant would make the folder again for its word
// lists. A word no test checks comes back flagged only after everything
// posted before it, so the folder goes once the worker is idle.
EnchantSpelling::~EnchantSpelling() {
  (void)enchant_ranges_once_known("qzxvk", {{0, 5}});
  set_spelling_languages({});
}

TEST_F(EnchantSpelling, ChecksWordsAndSuggestsFixes) {
  ASSERT_TRUE(spelling_language_exists("xx_TEST"));
  EXPECT_EQ(effective_spelling_languages(), std::vector<std::string>{"xx_TEST"});
  struct Case {
    const char* text;
    EnchantRanges misspelled;
  };
  const Case cases[] = {
      {"recording", {}},          {"can't", {}},
      {"well-known", {}},         {"the recording, game.", {}},
      {"recordign", {{0, 9}}},    {"naïve", {{0, 6}}},
      {"Morvex round", {{0, 6}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(checker_set_check(c.text), c.misspelled) << c.text;
  EXPECT_EQ(spelling_suggestions("recordign").at(0), "recording");
  EXPECT_EQ(spelling_suggestions("teh").at(0), "the");
}

TEST_F(EnchantSpelling, TheWorkerMarksThroughEnchant) {
  EXPECT_EQ(enchant_ranges_once_known("the recordign game", {{4, 13}}), (EnchantRanges{{4, 13}}));
}

TEST_F(EnchantSpelling, ALearnedWordStaysLearned) {
  ASSERT_EQ(enchant_ranges_once_known("Morvex round", {{0, 6}}), (EnchantRanges{{0, 6}}));
  learn_spelling("Morvex");
  EXPECT_TRUE(enchant_ranges_once_known("Morvex round", {}).empty());
  // A fresh broker reads the personal list from the configuration folder,
  // as the next run of the program does.
  set_spell_broker_factory(nullptr);
  EXPECT_TRUE(checker_set_check("Morvex").empty());
  std::ifstream personal(folder_ / "enchant/xx_TEST.dic");
  std::string line;
  std::getline(personal, line);
  EXPECT_EQ(line, "Morvex");
}

}  // namespace
}  // namespace tarn
