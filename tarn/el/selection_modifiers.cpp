/*
 * Chainable setters that record how an element's text is selected and copied, in its flags, text
 * record, text extras or semantics; each returns the same element as an rvalue.
 */
#include <algorithm>
#include <string>
#include <utility>

#include "tarn/el/el.h"
#include "tarn/el/text_prepare.h"

namespace tarn {

El&& El::selectable() && {
  text_mut().selectable = 1;
  return std::move(*this);
}

El&& El::no_selection() && {
  text_mut().no_selection = 1;
  return std::move(*this);
}

El&& El::selection_scope() && {
  flags |= kSelectionScope;
  return std::move(*this);
}

El&& El::copy_exclude(std::uint32_t start, std::uint32_t end) && {
  // An empty or reversed range returns before any record is touched.
  if (end <= start) return std::move(*this);
  std::vector<ByteSpan>& ranges = extras_mut(text_mut()).copy_excluded;
  const ByteSpan range{start, end};
  // Keeps the list sorted by start: 5 goes between 2 and 8, and an equal start goes after those
  // already there. Overlapping ranges are not merged.
  ranges.insert(std::ranges::upper_bound(ranges, start, {}, &ByteSpan::start), range);
  return std::move(*this);
}

El&& El::copy_prefix(std::string prefix) && {
  extras_mut(text_mut()).copy_prefix = std::move(prefix);
  return std::move(*this);
}

El&& El::copy_newlines(std::uint8_t before, std::uint8_t after) && {
  TextExtras& x = extras_mut(text_mut());
  x.newlines_before = before;
  x.newlines_after = after;
  return std::move(*this);
}

El&& El::list_marker() && {
  semantics_mut().list_marker = 1;
  return std::move(*this);
}

El&& El::code_text() && {
  text_mut().code = 1;
  return std::move(*this);
}

}  // namespace tarn
