/*
 * Applies what an input method reports to an edit buffer. take_composition empties the buffer's
 * composition first, then stores a new one, puts the old one back or leaves none, and returns the
 * remaining work as actions. apply_ime and commit_composition carry those actions out, after
 * turning secure fields away. The last two functions only compute ranges and change no buffer.
 */
#include "tarn-edit/ime.h"

#include <algorithm>
#include <utility>

#include "base/utf8.h"
#include "tarn-edit/text_offsets.h"
#include "tarn-text/segmenter/icu.h"

namespace tarn {
namespace {

// An empty clause fails, and a single failure rejects the list. The size is tested before the
// boundaries, so those are looked up only within the text.
bool clauses_fit(std::string_view text, const std::vector<CompositionClause>& clauses) {
  return std::ranges::all_of(clauses, [&](const CompositionClause& c) {
    return c.start < c.end && c.end <= text.size() && base::is_utf8_boundary(text, c.start) &&
           base::is_utf8_boundary(text, c.end);
  });
}

bool is_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A secure field shows no composition and takes nothing from the IME.
bool refuse_secure(EditBuffer& b) {
  if (!b.secure) return false;
  b.cancel_composition();
  return true;
}

}  // namespace

std::vector<ImeAction> take_composition(EditBuffer& b, CompositionTake take,
                                        const ImeEvent* event) {
  // The buffer has no composition from here on, so a path that should keep the old one must move
  // it back.
  std::optional<Composition> old = std::exchange(b.composition, std::nullopt);
  std::vector<ImeAction> actions;
  if (take == CompositionTake::Commit) {
    if (old) actions.emplace_back(ime_action::InsertText{std::move(old->text)});
    return actions;
  }
  // The event form without an event ends like a cancel.
  if (take == CompositionTake::Cancel || event == nullptr) return actions;
  if (const auto* preedit = std::get_if<ime::Preedit>(event)) {
    // The old composition is already out, so returning here ends it without typing anything.
    if (preedit->text.empty()) return actions;
    Composition next{base::SecretText(base::utf8_lossy(preedit->text)), std::nullopt, {}};
    if (preedit->cursor) next.cursor.emplace(preedit->cursor->first, preedit->cursor->second);
    // Measured against the converted text, because that is what the clauses will index. The cursor
    // is stored untested; composition_clauses checks it later.
    if (clauses_fit(next.text, preedit->clauses)) next.clauses = preedit->clauses;
    b.composition = std::move(next);
  } else if (const auto* commit = std::get_if<ime::Commit>(event)) {
    // Only the event's text is typed; the composition it replaces is dropped.
    actions.emplace_back(ime_action::InsertText{base::SecretText(base::utf8_lossy(commit->text))});
  } else if (const auto* select = std::get_if<ime::SelectRange>(event)) {
    if (old) {
      // While something is composed, the requested range is ignored.
      b.composition = std::move(old);
    } else {
      actions.emplace_back(ime_action::SelectRange{select->start, select->end});
    }
  } else {
    // Enabled and Disabled leave the composition as it was.
    b.composition = std::move(old);
  }
  return actions;
}

EditOutcome apply_ime(EditBuffer& b, const ImeEvent& event) {
  if (refuse_secure(b)) return {};
  b.normalize();
  for (ImeAction& action : take_composition(b, CompositionTake::Event, &event)) {
    if (auto* insert = std::get_if<ime_action::InsertText>(&action)) {
      b.insert_typed(insert->text);
    } else {
      const auto& range = std::get<ime_action::SelectRange>(action);
      b.seal_history();
      b.set_selection(floor_boundary(b.text, range.start), floor_boundary(b.text, range.end));
    }
  }
  return {};
}

bool commit_composition(EditBuffer& b) {
  if (refuse_secure(b)) return false;
  std::vector<ImeAction> taken = take_composition(b, CompositionTake::Commit);
  if (taken.empty()) return false;
  // The commit form returns at most one action, an InsertText, so front and get both hold here.
  b.insert_typed(std::get<ime_action::InsertText>(taken.front()).text);
  return true;
}

std::vector<CompositionClause> composition_clauses(const std::optional<Composition>& c) {
  if (!c) return {};
  if (!c->clauses.empty()) return c->clauses;
  const std::uint64_t n = c->text.size();
  if (c->cursor && c->cursor->first < c->cursor->second && c->cursor->second <= n) {
    const auto [s, e] = *c->cursor;
    // For 6 bytes with the cursor at 2 to 4, the clauses are 0 to 2, 2 to 4 and 4 to 6. A cursor
    // at either edge leaves an empty outer clause.
    return {{0, s, 0}, {s, e, 1}, {e, n, 0}};
  }
  return {{0, n, 0}};
}

std::pair<std::uint64_t, std::uint64_t> ime_word_range(std::string_view text, std::uint64_t p) {
  if (text.empty()) return {p, p};
  std::uint64_t start = 0;
  for (const std::uint32_t end : word_boundaries(text)) {
    // Ranges are half open, so a position between two segments belongs to the later one.
    if (start <= p && p < end) {
      const std::string_view word = text.substr(start, end - start);
      if (std::ranges::all_of(word, is_white_space)) break;
      return {start, end};
    }
    start = end;
  }
  return {p, p};
}

}  // namespace tarn
