#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tarn-spell/spell_range.h"

// The spell checker back end: a broker per thread hands out one dictionary
// per language. Enchant is the back end; tests put a word list in its place.
namespace tarn {

class SpellDictionary {
 public:
  virtual ~SpellDictionary() = default;
  // The misspelled words of the text, in text order.
  [[nodiscard]] virtual std::vector<SpellingRange> check(std::string_view text) = 0;
  [[nodiscard]] virtual std::vector<std::string> suggest(std::string_view word) = 0;
  // Into the user's personal word list, kept across runs.
  virtual void add(std::string_view word) = 0;
  // Known to this dictionary until it is closed.
  virtual void add_to_session(std::string_view word) = 0;
};

class SpellBroker {
 public:
  virtual ~SpellBroker() = default;
  [[nodiscard]] virtual std::vector<std::string> list_languages() = 0;
  [[nodiscard]] virtual bool has_language(std::string_view tag) = 0;
  // None when no dictionary of the language can be opened.
  [[nodiscard]] virtual std::unique_ptr<SpellDictionary> request(std::string_view tag) = 0;
};

// Makes one broker for the calling thread; none when the back end is
// missing.
using SpellBrokerFactory = std::function<std::unique_ptr<SpellBroker>()>;

// Enchant's broker, its hunspell provider first.
[[nodiscard]] std::unique_ptr<SpellBroker> open_enchant_broker();

// Puts another back end in Enchant's place for every thread (an empty
// function restores Enchant); each thread's broker and checkers are
// rebuilt at their next use, and every spelling cache starts afresh.
void set_spell_broker_factory(SpellBrokerFactory factory);

}  // namespace tarn
