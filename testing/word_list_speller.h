#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tarn-spell/spell_broker.h"

// A spell checker back end over fixed word lists, for tests that must not
// depend on the dictionaries a machine has: a token is one word (split at
// white space and line feeds), misspelled unless listed, and a listed
// misspelling's suggestions are given.
namespace testing {

struct WordListLanguage {
  std::set<std::string> words;
  std::map<std::string, std::vector<std::string>> suggestions;
};

// What every thread's dictionaries share, so a test can see what the
// worker thread was asked and learned.
struct WordListBook {
  std::mutex lock;
  std::map<std::string, WordListLanguage> languages;
  std::vector<std::string> checked_texts;
  std::vector<std::string> added;
};

// Installs the word lists as the spell checker of every thread; the
// destructor puts Enchant back.
class ScopedWordListSpeller {
 public:
  explicit ScopedWordListSpeller(std::map<std::string, WordListLanguage> languages);
  ~ScopedWordListSpeller();
  ScopedWordListSpeller(const ScopedWordListSpeller&) = delete;
  ScopedWordListSpeller& operator=(const ScopedWordListSpeller&) = delete;

  [[nodiscard]] std::vector<std::string> checked_texts() const;
  [[nodiscard]] std::vector<std::string> added() const;

 private:
  std::shared_ptr<WordListBook> book_;
};

// No back end at all: no broker on any thread.
class ScopedNoSpeller {
 public:
  ScopedNoSpeller();
  ~ScopedNoSpeller();
  ScopedNoSpeller(const ScopedNoSpeller&) = delete;
  ScopedNoSpeller& operator=(const ScopedNoSpeller&) = delete;
};

}  // namespace testing
