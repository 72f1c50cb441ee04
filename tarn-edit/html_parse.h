#pragma once

// Rich text from an HTML fragment, as a paste brings it: the forgiving
// reader that keeps paragraphs, lists, quotes, code, inline styles, links
// and pills, and drops everything else.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

struct EditBuffer;

// A pill's range of a buffer's text, on character boundaries, with its value.
struct PillSpan {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::string value;

  friend bool operator==(const PillSpan&, const PillSpan&) = default;
};

// Never fails: markup it does not know is consumed and ignored.
[[nodiscard]] EditBuffer parse_pasted_html(std::string_view html);

// The buffer's pills, in the order of its styles, as text offsets.
[[nodiscard]] std::vector<PillSpan> pill_spans(const EditBuffer& buffer);
// The same in display offsets; a pill split by a composition is left out.
[[nodiscard]] std::vector<PillSpan> display_pill_spans(const EditBuffer& buffer);

}  // namespace tarn
