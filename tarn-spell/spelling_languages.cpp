/*
 * Works out which dictionary languages spelling uses and counts the changes to that choice. The
 * chosen tags sit behind a mutex, and an atomic generation is advanced after they are replaced, so
 * other threads can notice a change without locking. The languages in effect are computed afresh
 * on each call: supported, chosen and preferred tags are gathered and handed to a derivation that
 * depends on its arguments alone and matches every tag against the supported list.
 */
#include "tarn-spell/spelling_languages.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

#include "tarn-edit/html_text.h"
#include "tarn-spell/checker_set.h"
#include "tarn-spell/language_names.h"

namespace tarn {
namespace {

// Holds the tags as they were given; whether a dictionary exists for them is decided when the
// effective list is derived.
struct ChosenLanguages {
  std::mutex lock;
  std::vector<std::string> tags;
};

// The worker may still read it while the process exits: never destroyed.
ChosenLanguages& chosen() {
  static ChosenLanguages& languages = *new ChosenLanguages;
  return languages;
}

std::atomic<std::uint64_t>& generation() {
  static std::atomic<std::uint64_t> value{0};
  return value;
}

std::string_view primary_subtag(std::string_view tag) {
  // "pt-BR" gives "pt", and a tag without a separator is returned whole. The result is a view into
  // the argument, which must outlive it.
  return tag.substr(0, tag.find_first_of("-_"));
}

// Neither trims nor equates separators, which is enough for primary subtags.
bool same_ascii_folded(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

bool holds_tag(std::span<const std::string> tags, std::string_view tag) {
  return std::ranges::any_of(tags, [&](const std::string& t) { return same_language_tag(t, tag); });
}

bool holds_primary(std::span<const std::string> tags, std::string_view primary) {
  return std::ranges::any_of(
      tags, [&](const std::string& t) { return same_ascii_folded(primary_subtag(t), primary); });
}

}  // namespace

std::uint64_t spelling_generation() {
  return generation().load(std::memory_order_acquire);
}

void advance_spelling_generation() {
  generation().fetch_add(1, std::memory_order_acq_rel);
}

void set_spelling_languages(std::vector<std::string> tags) {
  {
    ChosenLanguages& languages = chosen();
    std::lock_guard guard(languages.lock);
    // Order counts: swapping two languages is a change. An equal list returns before the
    // generation moves, so no cache is rebuilt for it.
    if (languages.tags == tags) return;
    languages.tags = std::move(tags);
  }
  // After the lock: a reader that sees the new generation finds the list.
  advance_spelling_generation();
}

std::vector<std::string> chosen_spelling_languages() {
  ChosenLanguages& languages = chosen();
  std::lock_guard guard(languages.lock);
  // The copy is made while the lock is held, so the caller can read it without locking.
  return languages.tags;
}

bool same_language_tag(std::string_view a, std::string_view b) {
  a = trim_white_space(a);
  b = trim_white_space(b);
  return a.size() == b.size() && std::ranges::equal(a, b, [](char x, char y) {
           // Folding maps one byte to one byte, which is why unequal lengths can be rejected
           // first.
           const auto fold = [](char c) { return c == '_' ? '-' : ascii_lower(c); };
           return fold(x) == fold(y);
         });
}

std::optional<std::string> match_spelling_language(std::string_view requested,
                                                   std::span<const std::string> supported) {
  requested = trim_white_space(requested);
  // A leading separator would leave an empty primary subtag to match with.
  if (requested.empty() || requested.front() == '-' || requested.front() == '_')
    return std::nullopt;
  // Three passes, from exact to loose. With "en_GB", "en" and "de_DE" supported, "en-AU" fails the
  // first pass and takes "en" in the second, although "en_GB" is listed earlier; without "en" the
  // third pass gives "en_GB".
  for (const std::string& tag : supported)
    if (same_language_tag(tag, requested)) return tag;
  const std::string_view primary = primary_subtag(requested);
  for (const std::string& tag : supported)
    if (same_language_tag(tag, primary)) return tag;
  for (const std::string& tag : supported)
    if (same_ascii_folded(primary_subtag(tag), primary)) return tag;
  return std::nullopt;
}

std::vector<std::string> derive_spelling_languages(std::span<const std::string> chosen_tags,
                                                   std::span<const std::string> preferred,
                                                   std::span<const std::string> supported,
                                                   const std::optional<std::string>& en_us) {
  std::vector<std::string> result;
  for (const std::string& tag : chosen_tags) {
    std::optional<std::string> match = match_spelling_language(tag, supported);
    // Repeats are judged by the whole matched tag: supported "en_US" and "en_GB" can both stay,
    // while "de-AT" and "de-CH" that both fall back to "de" add it once.
    if (match && !holds_tag(result, *match)) result.push_back(*std::move(match));
  }
  // One supported choice is enough to shut out the preferred languages and the added English. If
  // none of the chosen tags is supported, the result is the same as with no choice.
  if (!result.empty()) return result;
  for (const std::string& tag : preferred) {
    std::optional<std::string> match = match_spelling_language(tag, supported);
    // Here the primary subtag decides and the earlier preference wins: "en_GB", "en_US", "de", all
    // supported, give "en_GB" and "de".
    if (match && !holds_primary(result, primary_subtag(*match)))
      result.push_back(*std::move(match));
  }
  // Without an American English dictionary nothing is added, so the result can be empty.
  if (!holds_primary(result, "en") && en_us) result.push_back(*en_us);
  return result;
}

std::vector<std::string> effective_spelling_languages() {
  const std::vector<std::string> supported = supported_spelling_languages();
  std::optional<std::string> en_us;
  for (const std::string& tag : supported) {
    if (same_language_tag(tag, "en-US")) {
      en_us = tag;
      break;
    }
  }
  // Asks the back end directly when its list does not name the tag.
  if (!en_us && spelling_language_exists("en_US")) en_us = "en_US";
  return derive_spelling_languages(chosen_spelling_languages(), preferred_ui_languages(), supported,
                                   en_us);
}

}  // namespace tarn
