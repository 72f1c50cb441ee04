#include "tarn-spell/checker_set.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>

#include "tarn-spell/spell_broker.h"
#include "tarn-spell/spelling_languages.h"

namespace tarn {
namespace {

constexpr std::uint64_t kNeverBuilt = std::numeric_limits<std::uint64_t>::max();

struct FactorySlot {
  std::mutex lock;
  SpellBrokerFactory factory;
  std::atomic<std::uint64_t> serial{0};
};

// The worker may still run while the process exits: never destroyed.
FactorySlot& factory_slot() {
  static FactorySlot& slot = *new FactorySlot;
  return slot;
}

// One thread's back end. The checkers are declared after the broker, so
// they close first: a dictionary belongs to its broker.
struct ThreadSpeller {
  std::uint64_t factory_serial = kNeverBuilt;
  std::unique_ptr<SpellBroker> broker;
  std::vector<std::unique_ptr<SpellDictionary>> checkers;
  std::uint64_t generation = kNeverBuilt;
};

ThreadSpeller& thread_speller() {
  thread_local ThreadSpeller speller;
  return speller;
}

// The thread's broker, made once per thread and back end.
SpellBroker* thread_spell_factory() {
  ThreadSpeller& s = thread_speller();
  FactorySlot& slot = factory_slot();
  const std::uint64_t serial = slot.serial.load(std::memory_order_acquire);
  if (s.factory_serial == serial) return s.broker.get();
  s.checkers.clear();
  s.generation = kNeverBuilt;
  s.broker.reset();
  SpellBrokerFactory factory;
  {
    std::lock_guard guard(slot.lock);
    factory = slot.factory;
  }
  s.broker = factory ? factory() : open_enchant_broker();
  s.factory_serial = serial;
  return s.broker.get();
}

// Once a process: spelling then marks nothing, which would otherwise look
// like a text without a mistake.
void note_no_dictionary() {
  static std::once_flag noted;
  std::call_once(noted, [] {
    std::fprintf(stderr,
                 "tarn: spelling: no dictionary for the languages in effect; no word is marked\n");
  });
}

ThreadSpeller& refresh_checker_set() {
  ThreadSpeller& s = thread_speller();
  (void)thread_spell_factory();
  const std::uint64_t generation = spelling_generation();
  if (s.generation == generation) return s;
  // The languages ask the broker too, and a back end swapped meanwhile
  // replaces it: the broker is taken only once they are known.
  const std::vector<std::string> tags = effective_spelling_languages();
  SpellBroker* broker = thread_spell_factory();
  std::vector<std::unique_ptr<SpellDictionary>> checkers;
  if (broker != nullptr) {
    for (const std::string& tag : tags)
      if (std::unique_ptr<SpellDictionary> dict = broker->request(tag))
        checkers.push_back(std::move(dict));
  }
  if (broker != nullptr && checkers.empty()) note_no_dictionary();
  s.checkers = std::move(checkers);
  s.generation = generation;
  return s;
}

}  // namespace

void set_spell_broker_factory(SpellBrokerFactory factory) {
  FactorySlot& slot = factory_slot();
  {
    std::lock_guard guard(slot.lock);
    slot.factory = std::move(factory);
  }
  slot.serial.fetch_add(1, std::memory_order_acq_rel);
  advance_spelling_generation();
}

std::vector<SpellingRange> checker_set_check(std::string_view text) {
  ThreadSpeller& s = refresh_checker_set();
  if (s.checkers.empty()) return {};
  std::vector<SpellingRange> kept = s.checkers.front()->check(text);
  for (std::size_t i = 1; i < s.checkers.size() && !kept.empty(); ++i) {
    const std::vector<SpellingRange> other = s.checkers[i]->check(text);
    std::erase_if(
        kept, [&](const SpellingRange& r) { return std::ranges::find(other, r) == other.end(); });
  }
  return kept;
}

std::vector<std::string> checker_set_suggest(std::string_view word) {
  std::vector<std::string> merged;
  for (const std::unique_ptr<SpellDictionary>& checker : refresh_checker_set().checkers) {
    for (std::string& suggestion : checker->suggest(word))
      if (std::ranges::find(merged, suggestion) == merged.end())
        merged.push_back(std::move(suggestion));
  }
  return merged;
}

void checker_set_add(std::string_view word) {
  for (const std::unique_ptr<SpellDictionary>& checker : refresh_checker_set().checkers)
    checker->add(word);
}

void checker_set_add_to_session(std::string_view word) {
  for (const std::unique_ptr<SpellDictionary>& checker : refresh_checker_set().checkers)
    checker->add_to_session(word);
}

std::vector<std::string> supported_spelling_languages() {
  SpellBroker* broker = thread_spell_factory();
  return broker != nullptr ? broker->list_languages() : std::vector<std::string>{};
}

bool spelling_language_exists(std::string_view tag) {
  SpellBroker* broker = thread_spell_factory();
  return broker != nullptr && broker->has_language(tag);
}

}  // namespace tarn
