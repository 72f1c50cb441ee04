#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarn-core/live.h"
#include "tarn-spell/spell_range.h"

// What the rest of the framework asks of spelling, on the main thread: the
// misspelled ranges of a text, answered at once from per-thread caches while
// the worker checks the words not seen yet; suggestions; learning a word.
namespace tarn {

// Shared and immutable: the text cache and every caller may hold it.
using SpellingRanges = std::shared_ptr<const std::vector<SpellingRange>>;

// The misspelled ranges known for the text, in text order; never waits.
// Words not known yet are posted to the worker, which wakes `wake` (when
// given) once it found one misspelled; a later call then shows them.
[[nodiscard]] SpellingRanges spelling_ranges(std::string_view text,
                                             const std::shared_ptr<WakeTarget>& wake = nullptr);

// The first misspelled range holding the offset, both ends included: the
// caret just after a word still finds it.
[[nodiscard]] std::optional<SpellingRange> misspelling_at(std::string_view text,
                                                          std::size_t offset);

// At most five suggestions for the word, the word itself left out.
[[nodiscard]] std::vector<std::string> spelling_suggestions(std::string_view word);

// Adds the word to the user's dictionaries and checks every word again.
void learn_spelling(std::string_view word);

// The fixed-seed 64-bit hash the caches key texts and lines by.
[[nodiscard]] std::uint64_t spell_text_hash(std::string_view text);

}  // namespace tarn
