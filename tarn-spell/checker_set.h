#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tarn-spell/spell_range.h"

// The calling thread's checkers: one dictionary per language in effect,
// rebuilt when the spelling generation moves on. Each thread keeps its own,
// so no checker ever crosses a thread; failures read as empty answers.
namespace tarn {

// The ranges every language in effect flags; none without a checker.
[[nodiscard]] std::vector<SpellingRange> checker_set_check(std::string_view text);
// The suggestions of every checker in order, exact repeats dropped.
[[nodiscard]] std::vector<std::string> checker_set_suggest(std::string_view word);
// Into every checker's personal word list.
void checker_set_add(std::string_view word);
// Into every checker's session only.
void checker_set_add_to_session(std::string_view word);

// The languages the back end has dictionaries for.
[[nodiscard]] std::vector<std::string> supported_spelling_languages();
[[nodiscard]] bool spelling_language_exists(std::string_view tag);

}  // namespace tarn
