/*
 * Drives the public calls while the real worker checks words against a fixed list. Since
 * spelling_ranges does not wait, most tests call it again and again until the wanted answer
 * arrives or a time limit passes. Comparing the returned pointers tells a cached answer from a
 * newly computed one, and checked_texts() shows how often and with what text the speller was
 * asked.
 */
#include "tarn-spell/spelling_service.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tarn-spell/spell_worker.h"
#include "tarn-spell/spelling_languages.h"
#include "testing/word_list_speller.h"

namespace tarn {
namespace {

using ServiceRanges = std::vector<SpellingRange>;

// Every wait on the worker is bounded; a worker that never answers fails
// the test instead of hanging it.
constexpr auto kWorkerLimit = std::chrono::seconds(20);

// The list for "teh" holds eight entries with the word itself second, so both the removal and the
// cut to five show.
testing::ScopedWordListSpeller service_speller() {
  return testing::ScopedWordListSpeller(
      {{"en_US",
        {.words = {"ok", "the", "game", "recording"},
         .suggestions = {{"teh", {"the", "teh", "ten", "tea", "tech", "tel", "tex", "thy"}},
                         {"recordign", {"recording"}}}}}});
}

// Calls until the answer holds `want`, taking the worker's replies in.
ServiceRanges service_ranges_once_known(std::string_view text, const ServiceRanges& want) {
  const auto deadline = std::chrono::steady_clock::now() + kWorkerLimit;
  ServiceRanges got;
  while (std::chrono::steady_clock::now() < deadline) {
    got = *spelling_ranges(text);
    if (got == want) return got;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // After the time limit the last answer is returned, so the caller's comparison fails and prints
  // it.
  return got;
}

TEST(SpellingRanges, BlankTextsAnswerEmptyAndPostNothing) {
  const auto speller = service_speller();
  // The last text is an ideographic space: white space outside ASCII counts as blank too.
  for (const char* text : {"", " \t\n ", "\u3000"})
    EXPECT_TRUE(spelling_ranges(text)->empty());
  // Gives a wrongly posted word time to reach the speller before the check below.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(speller.checked_texts().empty());
}

TEST(SpellingRanges, AnswersWhatIsKnownThenTheWorkersRangesAndCachesThem) {
  const auto speller = service_speller();
  const std::string text = "abcd efgh";
  const SpellingRanges first = spelling_ranges(text);
  EXPECT_TRUE(first->empty()) << "nothing known yet";
  const SpellingRanges second = spelling_ranges(text);
  // first is still held, so its address cannot have been reused for the second answer.
  EXPECT_NE(first.get(), second.get()) << "an incomplete answer is not cached";
  EXPECT_EQ(service_ranges_once_known(text, {{0, 4}, {5, 9}}), (ServiceRanges{{0, 4}, {5, 9}}));
  EXPECT_EQ(speller.checked_texts(), std::vector<std::string>{"abcd\nefgh"})
      << "both tokens posted once, in one request";
  // Both temporaries live until the comparison is done, so equal addresses mean one shared vector.
  EXPECT_EQ(spelling_ranges(text).get(), spelling_ranges(text).get()) << "cached";
}

TEST(SpellingRanges, LinesTokensAndRepeats) {
  const auto speller = service_speller();
  // "abcd" is flagged at {0, 4} in its own line, which starts at byte 3.
  EXPECT_EQ(service_ranges_once_known("ok\nabcd", {{3, 7}}), (ServiceRanges{{3, 7}}));
  // The word is posted once, and its range {0, 3} is placed at offsets 0 and 9.
  EXPECT_EQ(service_ranges_once_known("teh game teh", {{0, 3}, {9, 12}}),
            (ServiceRanges{{0, 3}, {9, 12}}));
  // "the" is in the list but "the," is not, and the comma is part of the four flagged bytes.
  EXPECT_EQ(service_ranges_once_known("the, game", {{0, 4}}), (ServiceRanges{{0, 4}}))
      << "a token keeps its punctuation";
  EXPECT_EQ(service_ranges_once_known("ok\r\nok", {}), ServiceRanges{})
      << "a carriage return is white space";
}

TEST(SpellingRanges, MisspellingAtIncludesBothEnds) {
  const auto speller = service_speller();
  ASSERT_EQ(service_ranges_once_known("ok teh", {{3, 6}}), (ServiceRanges{{3, 6}}));
  EXPECT_EQ(misspelling_at("ok teh", 3), (SpellingRange{3, 6}));
  EXPECT_EQ(misspelling_at("ok teh", 6), (SpellingRange{3, 6})) << "the caret after the word";
  // Offset 2 touches only "ok", which is not flagged.
  EXPECT_FALSE(misspelling_at("ok teh", 2));
  // The longer text is new to the caches but its tokens are known, so a single call is enough; 7
  // lies past the range's end at 6.
  EXPECT_FALSE(misspelling_at("ok teh ", 7));
}

TEST(SpellingSuggestions, DropsTheWordAndKeepsFive) {
  const auto speller = service_speller();
  // Cutting to five before removing "teh" would leave only four.
  EXPECT_EQ(spelling_suggestions("teh"),
            (std::vector<std::string>{"the", "ten", "tea", "tech", "tel"}));
  EXPECT_EQ(spelling_suggestions("recordign"), std::vector<std::string>{"recording"});
  EXPECT_TRUE(spelling_suggestions("zzz").empty());
}

TEST(SpellingRanges, ANewLanguageChoicePostsEveryTokenAgain) {
  const auto speller = service_speller();
  ASSERT_EQ(service_ranges_once_known("ok teh", {{3, 6}}), (ServiceRanges{{3, 6}}));
  set_spelling_languages({"en-US"});
  // Certain to be empty: a call takes replies in before it posts, so it cannot see the answers to
  // its own words.
  EXPECT_TRUE(spelling_ranges("ok teh")->empty()) << "the old answers are dropped";
  EXPECT_EQ(service_ranges_once_known("ok teh", {{3, 6}}), (ServiceRanges{{3, 6}}));
  // One check for each generation.
  EXPECT_EQ(speller.checked_texts().size(), 2u);
}

TEST(SpellingRanges, ALearnedWordPassesAfterTheWorkerChecksItAgain) {
  const auto speller = service_speller();
  // Waits until the word is known as misspelled, so the caches hold a flagged answer for learning
  // to undo.
  ASSERT_EQ(service_ranges_once_known("Morvex game", {{0, 6}}), (ServiceRanges{{0, 6}}));
  learn_spelling("Morvex");
  EXPECT_EQ(speller.added(), std::vector<std::string>{"Morvex"});
  EXPECT_TRUE(service_ranges_once_known("Morvex game", {}).empty());
}

TEST(SpellingRanges, WakesTheWindowOnceAMisspellingArrives) {
  const auto speller = service_speller();
  // The callback runs on the worker's side, so the flag needs a lock shared with the waiting test.
  std::mutex lock;
  std::condition_variable woken;
  bool called = false;
  const auto target = std::make_shared<WakeTarget>([&] {
    std::lock_guard guard(lock);
    called = true;
    woken.notify_all();
  });
  EXPECT_TRUE(spelling_ranges("recordign", target)->empty());
  {
    std::unique_lock guard(lock);
    // The predicate also covers a wake that came before the wait began.
    ASSERT_TRUE(woken.wait_for(guard, kWorkerLimit, [&] { return called; }));
  }
  // The reply is queued before the wake, so one call finds it without polling.
  EXPECT_EQ(*spelling_ranges("recordign", target), (ServiceRanges{{0, 9}}));
}

TEST(SpellingRanges, TheTextCacheEmptiesPast256Texts) {
  const auto speller = service_speller();
  std::vector<std::string> texts;
  // The 257th text finds 256 entries, which is not past the limit, and is stored; the 258th finds
  // 257 and empties the cache.
  for (int i = 0; i < 258; ++i)
    texts.push_back("ok " + std::to_string(i));
  SpellingRanges first;
  for (const std::string& text : texts) {
    // Each number is outside the word list, so it is flagged from byte 3 to the end: "ok 12" gives
    // {3, 5}.
    ASSERT_EQ(service_ranges_once_known(text, {{3, text.size()}}).size(), 1u) << text;
    // Held to the end, so the address compared last cannot belong to a new vector.
    if (!first) first = spelling_ranges(text);
  }
  // 257 complete texts filled the cache; the next miss emptied it and
  // stored only the new text.
  const SpellingRanges last = spelling_ranges(texts.back());
  EXPECT_EQ(last.get(), spelling_ranges(texts.back()).get());
  EXPECT_NE(spelling_ranges(texts.front()).get(), first.get());
}

TEST(SpellingRanges, NoCheckerMarksNothing) {
  testing::ScopedNoSpeller none;
  EXPECT_TRUE(spelling_suggestions("teh").empty());
  EXPECT_TRUE(service_ranges_once_known("teh recordign", {}).empty());
  learn_spelling("teh");
  EXPECT_TRUE(spelling_ranges("teh")->empty());
}

}  // namespace
}  // namespace tarn
