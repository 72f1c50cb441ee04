#include <enchant.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>

#include "base/utf8.h"
#include "tarn-spell/spell_broker.h"

namespace tarn {
namespace {

// Enchant's positions of a character in a word.
constexpr std::size_t kWordStart = 0;
constexpr std::size_t kWordMiddle = 1;
constexpr std::size_t kWordEnd = 2;

struct FreeBroker {
  void operator()(EnchantBroker* broker) const { enchant_broker_free(broker); }
};

class EnchantDictionary final : public SpellDictionary {
 public:
  // The broker outlives its dictionaries: the thread's checkers close
  // before its broker.
  EnchantDictionary(EnchantBroker* broker, EnchantDict* dict) : broker_(broker), dict_(dict) {
    // Enchant answers a character and a position the same way for the
    // dictionary's life; asking it once per ASCII character spares three
    // calls into the provider for nearly every character of a check.
    for (std::size_t position = kWordStart; position <= kWordEnd; ++position) {
      for (char32_t c = 0; c < kAsciiEnd; ++c)
        ascii_word_[position][c] =
            enchant_dict_is_word_character(dict_, static_cast<std::uint32_t>(c), position) != 0;
    }
  }
  ~EnchantDictionary() override { enchant_broker_free_dict(broker_, dict_); }
  EnchantDictionary(const EnchantDictionary&) = delete;
  EnchantDictionary& operator=(const EnchantDictionary&) = delete;

  std::vector<SpellingRange> check(std::string_view text) override {
    std::vector<SpellingRange> misspelled;
    std::size_t i = 0;
    while (i < text.size()) {
      const base::Utf8Char c = base::decode_utf8(text, i);
      if (!c.valid || !word_character(c.code_point, kWordStart)) {
        i += c.length;
        continue;
      }
      const std::size_t end = word_end(text, i);
      // A negative answer is the checker's own failure: the word passes.
      if (enchant_dict_check(dict_, text.data() + i, static_cast<ssize_t>(end - i)) > 0)
        misspelled.push_back({i, end});
      i = end;
    }
    return misspelled;
  }

  std::vector<std::string> suggest(std::string_view word) override {
    std::size_t count = 0;
    char** list =
        enchant_dict_suggest(dict_, word.data(), static_cast<ssize_t>(word.size()), &count);
    std::vector<std::string> out;
    if (list == nullptr) return out;
    for (std::size_t i = 0; i < count; ++i) {
      // A suggestion that is not UTF-8 could not be shown or inserted.
      if (list[i] != nullptr && base::is_valid_utf8(list[i])) out.emplace_back(list[i]);
    }
    enchant_dict_free_string_list(dict_, list);
    return out;
  }

  void add(std::string_view word) override {
    enchant_dict_add(dict_, word.data(), static_cast<ssize_t>(word.size()));
  }

  void add_to_session(std::string_view word) override {
    enchant_dict_add_to_session(dict_, word.data(), static_cast<ssize_t>(word.size()));
  }

 private:
  bool word_character(char32_t c, std::size_t position) const {
    if (c < kAsciiEnd) return ascii_word_[position][c];
    return enchant_dict_is_word_character(dict_, static_cast<std::uint32_t>(c), position) != 0;
  }

  // From a word's first character: on while characters may stand inside a
  // word, ending after the last one that may end it. The first character
  // stays even when it may not end a word.
  std::size_t word_end(std::string_view text, std::size_t start) const {
    std::size_t i = start + base::decode_utf8(text, start).length;
    std::size_t end = i;
    while (i < text.size()) {
      const base::Utf8Char c = base::decode_utf8(text, i);
      if (!c.valid || !word_character(c.code_point, kWordMiddle)) break;
      i += c.length;
      if (word_character(c.code_point, kWordEnd)) end = i;
    }
    return end;
  }

  static constexpr char32_t kAsciiEnd = 128;

  EnchantBroker* broker_;
  EnchantDict* dict_;
  std::array<std::array<bool, kAsciiEnd>, kWordEnd + 1> ascii_word_{};
};

class EnchantSpellBroker final : public SpellBroker {
 public:
  explicit EnchantSpellBroker(EnchantBroker* broker) : broker_(broker) {
    enchant_broker_set_ordering(broker, "*", "hunspell");
  }

  std::vector<std::string> list_languages() override {
    std::vector<std::string> tags;
    enchant_broker_list_dicts(
        broker_.get(),
        [](const char* tag, const char*, const char*, const char*, void* data) {
          auto& out = *static_cast<std::vector<std::string>*>(data);
          if (tag != nullptr && std::ranges::find(out, tag) == out.end()) out.emplace_back(tag);
        },
        &tags);
    return tags;
  }

  bool has_language(std::string_view tag) override {
    return enchant_broker_dict_exists(broker_.get(), std::string(tag).c_str()) != 0;
  }

  std::unique_ptr<SpellDictionary> request(std::string_view tag) override {
    EnchantDict* dict = enchant_broker_request_dict(broker_.get(), std::string(tag).c_str());
    if (dict == nullptr) return nullptr;
    return std::make_unique<EnchantDictionary>(broker_.get(), dict);
  }

 private:
  std::unique_ptr<EnchantBroker, FreeBroker> broker_;
};

}  // namespace

std::unique_ptr<SpellBroker> open_enchant_broker() {
  EnchantBroker* broker = enchant_broker_init();
  if (broker == nullptr) return nullptr;
  return std::make_unique<EnchantSpellBroker>(broker);
}

}  // namespace tarn
