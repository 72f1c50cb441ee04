/*
 * Calls the worker's batch check and request handling directly and reads the results right after,
 * with no waiting. A word-list speller stands in for the back end and flags each word outside its
 * list. The reply queue, the serial and the generation outlive a single test, so the request tests
 * empty the queue first and compare against values read at their start.
 */
#include "tarn-spell/spell_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "tarn-spell/spelling_languages.h"
#include "testing/word_list_speller.h"

namespace tarn {
namespace {

using WorkerRanges = std::vector<SpellRange>;

// Returned without a copy, so the caller's variable is the one scoped object and the word list
// stays in place as long as that variable.
testing::ScopedWordListSpeller worker_speller() {
  return testing::ScopedWordListSpeller(
      {{"en_US", {.words = {"the", "game", "win"}, .suggestions = {}}}});
}

// The callback holds its own reference to the counter, so it stays valid however long the target
// lives. calls must be declared before target, whose initializer reads it.
struct CountedWake {
  std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<WakeTarget> target =
      std::make_shared<WakeTarget>([calls = calls] { calls->fetch_add(1); });
};

TEST(SpellWorkerBatch, JoinsWithLineFeedsAndKeepsRangesInsideEachWord) {
  // The back end flags what is not listed; "abc" is listed, "defghij" not.
  testing::ScopedWordListSpeller speller({{"en_US", {.words = {"abc"}, .suggestions = {}}}});
  const std::string_view words[] = {"abc", "defghij"};
  const auto checked = check_spelling_batch(words);
  ASSERT_EQ(checked.size(), 2u);
  EXPECT_EQ(checked[0], (std::pair<std::string, WorkerRanges>{"abc", {}}));
  // In the joined text the word covers {4, 11}; less its start of 4, that is {0, 7}.
  EXPECT_EQ(checked[1], (std::pair<std::string, WorkerRanges>{"defghij", {{0, 7}}}));
  EXPECT_EQ(speller.checked_texts(), std::vector<std::string>{"abc\ndefghij"})
      << "one check of the joined text, 11 bytes with the line feed at 3";
}

TEST(SpellWorkerBatch, UsesByteOffsetsForWordsOutsideAscii) {
  testing::ScopedWordListSpeller speller({{"en_US", {.words = {"naïve"}, .suggestions = {}}}});
  const std::string_view words[] = {"naïve", "ünknown"};
  const auto checked = check_spelling_batch(words);
  // Seven letters but eight bytes; counting characters would give {0, 7}.
  EXPECT_EQ(checked[1].second, (WorkerRanges{{0, 8}})) << "ü is two bytes";
}

TEST(SpellWorkerRequests, AnswersEachWordAndWakesOnlyForMisspellings) {
  const auto speller = worker_speller();
  (void)take_spell_replies();
  const std::uint64_t g = spelling_generation();
  CountedWake a;
  CountedWake b;
  const std::uint64_t serial = spell_results_serial();

  // All spelled right: replies, no serial, no wake.
  std::vector<SpellRequest> right;
  right.push_back({{"game", "the"}, g, a.target});
  check_spell_requests(std::move(right));
  EXPECT_EQ(take_spell_replies(), (std::vector<SpellReply>{{"game", g, {}}, {"the", g, {}}}));
  EXPECT_EQ(spell_results_serial(), serial);
  EXPECT_EQ(*a.calls, 0);

  // A stale request is dropped unanswered; a request without a wake still
  // gets its replies; the same word in two requests gets two replies.
  std::vector<SpellRequest> mixed;
  // "old" is not in the word list, so if it were checked it would add a reply and wake b.
  mixed.push_back({{"old"}, g - 1, b.target});
  mixed.push_back({{"teh"}, g, {}});
  mixed.push_back({{"teh", "win"}, g, a.target});
  check_spell_requests(std::move(mixed));
  EXPECT_EQ(take_spell_replies(),
            (std::vector<SpellReply>{{"teh", g, {{0, 3}}}, {"teh", g, {{0, 3}}}, {"win", g, {}}}));
  // Two misspelled replies in one batch move the serial by one step only.
  EXPECT_EQ(spell_results_serial(), serial + 1);
  EXPECT_EQ(*a.calls, 1);
  EXPECT_EQ(*b.calls, 0) << "the stale request's window is not woken";

  // Still signalled: not called again until the window takes the wake.
  std::vector<SpellRequest> again;
  again.push_back({{"recordign"}, g, a.target});
  check_spell_requests(std::move(again));
  EXPECT_EQ(*a.calls, 1);
  EXPECT_TRUE(a.target->take_pending());
  std::vector<SpellRequest> third;
  third.push_back({{"recordign"}, g, a.target});
  check_spell_requests(std::move(third));
  EXPECT_EQ(*a.calls, 2);

  // A closed window is never called.
  EXPECT_TRUE(a.target->take_pending());
  // The pending signal was taken just before, so only the closing can hold the count at 2.
  a.target->close();
  std::vector<SpellRequest> closed;
  closed.push_back({{"recordign"}, g, a.target});
  check_spell_requests(std::move(closed));
  EXPECT_EQ(*a.calls, 2);
}

TEST(SpellWorkerRequests, LearnedWordsReachTheWorkersSessionBeforeItsNextBatch) {
  const auto speller = worker_speller();
  (void)take_spell_replies();
  // The word is not in the speller's list, so the empty ranges expected below show that it was
  // taught before the batch was checked.
  teach_spell_worker("Morvex");
  std::vector<SpellRequest> batch;
  batch.push_back({{"Morvex"}, spelling_generation(), {}});
  check_spell_requests(std::move(batch));
  EXPECT_EQ(take_spell_replies(), (std::vector<SpellReply>{{"Morvex", spelling_generation(), {}}}));
}

}  // namespace
}  // namespace tarn
