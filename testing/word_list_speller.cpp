/*
 * Puts word lists supplied by a test in place of the speller's dictionaries, by installing a
 * broker factory for the life of a scoped object. The brokers it makes, their dictionaries and the
 * scoped object share one WordListBook, so the test can read back which texts were checked and
 * which words were added. The book's lock guards the lists and both records. On destruction the
 * spell worker is drained first, and only then is the factory cleared.
 */
#include "testing/word_list_speller.h"

#include <algorithm>
#include <utility>

#include "testing/spell_worker_drain.h"

namespace testing {
namespace {

bool word_separator(char c) {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

class WordListDictionary final : public tarn::SpellDictionary {
 public:
  WordListDictionary(std::shared_ptr<WordListBook> book, std::string tag)
      : book_(std::move(book)), tag_(std::move(tag)) {}

  std::vector<tarn::SpellingRange> check(std::string_view text) override {
    std::lock_guard guard(book_->lock);
    book_->checked_texts.emplace_back(text);
    // The broker hands out dictionaries only for tags in the book, so this finds an entry instead
    // of inserting an empty one.
    const WordListLanguage& language = book_->languages[tag_];
    std::vector<tarn::SpellingRange> out;
    std::size_t i = 0;
    while (i < text.size()) {
      if (word_separator(text[i])) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < text.size() && !word_separator(text[end]))
        ++end;
      const std::string word(text.substr(i, end - i));
      // Ranges are half-open byte offsets: with only "good" listed, "good bda" gives {5, 8}.
      // Punctuation belongs to the word, so "good." is reported as {0, 5}.
      if (!language.words.contains(word) && !session_.contains(word)) out.push_back({i, end});
      i = end;
    }
    return out;
  }

  std::vector<std::string> suggest(std::string_view word) override {
    std::lock_guard guard(book_->lock);
    const WordListLanguage& language = book_->languages[tag_];
    const auto found = language.suggestions.find(std::string(word));
    return found == language.suggestions.end() ? std::vector<std::string>{} : found->second;
  }

  void add(std::string_view word) override {
    std::lock_guard guard(book_->lock);
    book_->languages[tag_].words.emplace(word);
    book_->added.emplace_back(word);
  }

  // The word stays in this dictionary alone: another one for the same tag still reports it, and
  // added() does not list it.
  void add_to_session(std::string_view word) override { session_.emplace(word); }

 private:
  std::shared_ptr<WordListBook> book_;
  std::string tag_;
  std::set<std::string> session_;
};

class WordListBroker final : public tarn::SpellBroker {
 public:
  explicit WordListBroker(std::shared_ptr<WordListBook> book) : book_(std::move(book)) {}

  std::vector<std::string> list_languages() override {
    std::lock_guard guard(book_->lock);
    std::vector<std::string> tags;
    for (const auto& [tag, language] : book_->languages)
      tags.push_back(tag);
    return tags;
  }

  bool has_language(std::string_view tag) override {
    std::lock_guard guard(book_->lock);
    return book_->languages.contains(std::string(tag));
  }

  std::unique_ptr<tarn::SpellDictionary> request(std::string_view tag) override {
    // has_language() takes the book's lock itself, so it is called with none held.
    if (!has_language(tag)) return nullptr;
    return std::make_unique<WordListDictionary>(book_, std::string(tag));
  }

 private:
  std::shared_ptr<WordListBook> book_;
};

}  // namespace

ScopedWordListSpeller::ScopedWordListSpeller(std::map<std::string, WordListLanguage> languages)
    : book_(std::make_shared<WordListBook>()) {
  book_->languages = std::move(languages);
  // The factory holds its own reference to the book, so a broker or dictionary still in use keeps
  // it alive after the scoped object is gone.
  tarn::set_spell_broker_factory([book = book_] { return std::make_unique<WordListBroker>(book); });
}

ScopedWordListSpeller::~ScopedWordListSpeller() {
  // A batch posted under these lists is checked under them.
  (void)drain_spell_worker();
  tarn::set_spell_broker_factory(nullptr);
}

std::vector<std::string> ScopedWordListSpeller::checked_texts() const {
  std::lock_guard guard(book_->lock);
  return book_->checked_texts;
}

std::vector<std::string> ScopedWordListSpeller::added() const {
  std::lock_guard guard(book_->lock);
  return book_->added;
}

ScopedNoSpeller::ScopedNoSpeller() {
  // The factory yields a null broker, which stands for having no speller at all.
  tarn::set_spell_broker_factory([] { return std::unique_ptr<tarn::SpellBroker>(); });
}

ScopedNoSpeller::~ScopedNoSpeller() {
  // A batch posted under these lists is checked under them.
  (void)drain_spell_worker();
  tarn::set_spell_broker_factory(nullptr);
}

}  // namespace testing
