#include "tarn-edit/ime.h"

#include <algorithm>

#include "base/utf8.h"
#include "tarn-edit/text_offsets.h"
#include "tarn-text/segmenter/icu.h"

namespace tarn {
namespace {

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

void apply_preedit(EditBuffer& b, std::string_view text,
                   std::optional<std::pair<std::uint64_t, std::uint64_t>> cursor,
                   const std::vector<CompositionClause>& clauses) {
  if (refuse_secure(b)) return;
  b.normalize();
  b.cancel_composition();
  if (text.empty()) return;
  Composition next{base::SecretText(base::utf8_lossy(text)), cursor, {}};
  if (clauses_fit(next.text, clauses)) next.clauses = clauses;
  b.composition = std::move(next);
}

void apply_ime_commit(EditBuffer& b, std::string_view text) {
  if (refuse_secure(b)) return;
  b.normalize();
  b.cancel_composition();
  const base::SecretText committed(base::utf8_lossy(text));
  b.insert_typed(committed);
}

void apply_ime_select(EditBuffer& b, std::uint64_t start, std::uint64_t end) {
  if (refuse_secure(b) || b.composition) return;
  b.normalize();
  b.seal_history();
  b.set_selection(floor_boundary(b.text, start), floor_boundary(b.text, end));
}

bool commit_composition(EditBuffer& b) {
  if (refuse_secure(b)) return false;
  if (!b.composition) return false;
  const base::SecretText taken = std::move(b.composition->text);
  b.composition.reset();
  b.insert_typed(taken);
  return true;
}

std::vector<CompositionClause> composition_clauses(const std::optional<Composition>& c) {
  if (!c) return {};
  if (!c->clauses.empty()) return c->clauses;
  const std::uint64_t n = c->text.size();
  if (c->cursor && c->cursor->first < c->cursor->second && c->cursor->second <= n) {
    const auto [s, e] = *c->cursor;
    return {{0, s, 0}, {s, e, 1}, {e, n, 0}};
  }
  return {{0, n, 0}};
}

std::pair<std::uint64_t, std::uint64_t> ime_word_range(std::string_view text, std::uint64_t p) {
  if (text.empty()) return {p, p};
  std::uint64_t start = 0;
  for (const std::uint32_t end : word_boundaries(text)) {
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
