#pragma once

// What an input method does to a focused field's buffer: its composition
// shown in place of the selection, committed as typed text, and the word
// it may reconvert.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "tarn-edit/edit_buffer.h"

namespace tarn {

// The composition changed; an empty text ends it without a commit. The
// clauses are kept only when every one fits the text on character
// boundaries.
void apply_preedit(EditBuffer& buffer, std::string_view text,
                   std::optional<std::pair<std::uint64_t, std::uint64_t>> cursor,
                   const std::vector<CompositionClause>& clauses);
// The input method committed `text`: it is typed in place of the selection.
void apply_ime_commit(EditBuffer& buffer, std::string_view text);
// The input method asks for a range of the text to be selected; a
// composing one cannot move the selection.
void apply_ime_select(EditBuffer& buffer, std::uint64_t start, std::uint64_t end);
// Types the open composition's text; false without one, and in a secure
// field, whose composition is only cancelled.
bool commit_composition(EditBuffer& buffer);

// The underlines paint draws under the composition, in offsets of its
// text: the input method's clauses, else the cursor range as the selected
// one of three, else the whole text unselected.
[[nodiscard]] std::vector<CompositionClause> composition_clauses(
    const std::optional<Composition>& composition);

// The word around `p` an input method reconverts when nothing is selected;
// empty at white space and at the end.
[[nodiscard]] std::pair<std::uint64_t, std::uint64_t> ime_word_range(std::string_view text,
                                                                     std::uint64_t p);

}  // namespace tarn
