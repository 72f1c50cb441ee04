/*
 * Keeps the word typed so far in the focus state and matches it against the labels of a group's
 * items. Each search takes the stored word out, extends or restarts it, and puts it back with the
 * new time before looking for a match, so a key that finds nothing still counts towards the word.
 */
#include "tarn/runtime/focus/typeahead.h"

#include <array>
#include <cmath>
#include <string>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "base/utf8.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {
namespace {

// Full Unicode lower-casing (not the locale's), as UTF-32 so that a single
// typed letter compares as one character.
std::u32string lowered(std::string_view text) {
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  s.toLower(icu::Locale::getRoot());
  std::u32string out;
  // Steps by code point, so a surrogate pair gives one element, not two.
  for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1))
    out.push_back(static_cast<char32_t>(s.char32At(i)));
  return out;
}

std::u32string label_of(const RetainedNode& node) {
  if (!node.semantics || !(*node.semantics)->label) return {};
  return lowered(*(*node.semantics)->label);
}

bool one_repeated_character(const std::u32string& word) {
  // `word` must not be empty, as front() is read; typeahead_find returns before this for an empty
  // one.
  return word.find_first_not_of(word.front()) == std::u32string::npos;
}

}  // namespace

bool takes_typeahead(std::string_view role) {
  static constexpr std::array<std::string_view, 5> kRoles = {"menu", "listbox", "list", "tree",
                                                             "tablist"};
  for (std::string_view r : kRoles)
    if (role == r) return true;
  return false;
}

void typeahead_clear(FocusState& focus) {
  focus.typeahead.reset();
}

std::optional<std::uint32_t> typeahead_find(FocusState& focus, std::span<const RetainedNode> nodes,
                                            std::span<const std::uint32_t> items,
                                            std::uint32_t current, std::string_view text,
                                            double clock) {
  std::optional<Typeahead> buffer = std::exchange(focus.typeahead, std::nullopt);
  // A NaN gap counts as a long one.
  if (buffer && !(clock - buffer->time <= kTypeaheadResetSeconds)) buffer.reset();
  std::string word = buffer ? std::move(buffer->text) : std::string();
  // Text that is not valid UTF-8 adds nothing, yet the time is still renewed.
  if (base::is_valid_utf8(text)) word += text;
  focus.typeahead = Typeahead{word, clock};
  const std::u32string typed = lowered(word);
  if (typed.empty() || items.empty()) return std::nullopt;
  const bool cycle = one_repeated_character(typed);
  const std::u32string needle = cycle ? typed.substr(0, 1) : typed;
  const std::size_t n = items.size();
  for (std::size_t k = 0; k < n; ++k) {
    // "s" or "ss" looks for "s" from the item after `current`: with 3 items and current 1 the
    // order is 2, 0, 1, so the focused item comes last. "se" looks from item 0.
    const std::size_t at = cycle ? (std::size_t{current} + 1 + k) % n : k;
    if (items[at] < nodes.size() && label_of(nodes[items[at]]).starts_with(needle))
      return static_cast<std::uint32_t>(at);
  }
  return std::nullopt;
}

}  // namespace tarn
