#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarn-core/live.h"
#include "tarn-spell/spell_range.h"

// The "tarn-spell" thread: checks the words the spelling service posts, so
// that painting and typing never wait for a dictionary, and wakes the
// windows that asked when a word came back misspelled.
namespace tarn {

// New tokens of one posting thread, sorted and without repeats. The wake is
// weak: a request never keeps a closed window alive.
struct SpellRequest {
  std::vector<std::string> words;
  std::uint64_t generation = 0;
  std::weak_ptr<WakeTarget> wake;
};

// The answer for one posted word; no range means spelled right.
struct SpellReply {
  std::string word;
  std::uint64_t generation = 0;
  std::vector<SpellRange> ranges;

  friend bool operator==(const SpellReply&, const SpellReply&) = default;
};

// Starts the worker on the first call; never blocks. A request is dropped
// when the worker could not start.
void send_spell_request(std::uint64_t generation, std::vector<std::string> words,
                        const std::shared_ptr<WakeTarget>& wake);

// Takes every reply the worker left, in order.
[[nodiscard]] std::vector<SpellReply> take_spell_replies();

// Advances after every batch that held a misspelled word.
[[nodiscard]] std::uint64_t spell_results_serial();

// The words joined by line feeds, checked as one text, each given the
// ranges that lie inside it.
[[nodiscard]] std::vector<std::pair<std::string, std::vector<SpellRange>>> check_spelling_batch(
    std::span<const std::string_view> words);

// One batch of the worker, on the calling thread: requests of another
// generation are dropped unanswered, the rest checked, answered and, when
// a word was misspelled, their windows woken.
void check_spell_requests(std::vector<SpellRequest> batch);

// A word the user taught the dictionaries on another thread: the worker's
// own dictionaries take it into their sessions before their next batch,
// since they read the personal list only when they open.
void teach_spell_worker(std::string word);

}  // namespace tarn
