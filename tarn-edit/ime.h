#pragma once

// What an input method does to a focused field's buffer: its composition
// shown in place of the selection, committed as typed text, and the word
// it may reconvert.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/secret.h"
#include "tarn-edit/edit_buffer.h"
#include "tarn-edit/ime_event.h"

namespace tarn {

// What handing the composition over asks the buffer to do.
namespace ime_action {
struct SelectRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};
struct InsertText {
  base::SecretText text;
};
}  // namespace ime_action
using ImeAction = std::variant<ime_action::SelectRange, ime_action::InsertText>;

// How the composition is handed over: for an input method's event, to be
// committed as typed text, or to be dropped.
enum class CompositionTake : std::uint8_t { Event, Commit, Cancel };

// Takes the composition out of the buffer, wiping what it gives up, and
// says what is left to do with it. `event` is read in the event form only:
// a preedit replaces the composition (keeping its clauses only when every
// one fits the text on character boundaries), a commit becomes typed text,
// and a range to select is answered only while nothing is composed.
[[nodiscard]] std::vector<ImeAction> take_composition(EditBuffer& buffer, CompositionTake take,
                                                      const ImeEvent* event = nullptr);

// Applies an input method's event to the buffer; a secure field only
// cancels its composition.
EditOutcome apply_ime(EditBuffer& buffer, const ImeEvent& event);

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
