#pragma once

// Small decisions the selection, focus, key-path, paint and IME code of the
// runtime make in one place.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarn-core/rect.h"
#include "tarn/runtime/input/key.h"

namespace tarn {

// Runs the probe on the whole key path, then on the rest after each "/",
// longest first; stops when the probe answers true and reports whether it
// did.
template <class Probe>
bool key_path_candidates(std::string_view path, Probe&& probe) {
  std::string_view rest = path;
  while (true) {
    if (probe(rest)) return true;
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return false;
    rest = rest.substr(slash + 1);
  }
}

// Two element paths, past their common first segment, with every "#"
// segment passed over in both.
[[nodiscard]] bool paths_equal_skipping_indexes(std::string_view a, std::string_view b);

// Alt+Space (shift ignored, not repeated): the window menu, never
// typeahead.
[[nodiscard]] bool is_alt_space(const KeyEvent& event);

// Tab index ascending, an index below 1 counting as the largest; ties in
// tree order.
[[nodiscard]] bool focus_order_less(std::int32_t tab_a, std::uint32_t node_a, std::int32_t tab_b,
                                    std::uint32_t node_b);

struct ByteRange {
  std::uint32_t start = 0;
  std::uint32_t end = 0;

  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// A text range after the cut [a, b) was replaced by the 3-byte ellipsis;
// none when nothing of it is left.
[[nodiscard]] std::optional<ByteRange> range_through_elision(ByteRange range, ByteRange cut);

// One corner of a rounded clip: its point, the axis signs that make its
// coordinates grow inwards, and its radius (negative: a continuous corner
// of that size; 0: square).
struct ClipCorner {
  float ox = 0.0f;
  float oy = 0.0f;
  float sx = 1.0f;
  float sy = 1.0f;
  float radius = 0.0f;
};

// Whether the clip's rounded corners cut into the rectangle (x0, y0, x1,
// y1), so that it must be drawn clipped. A NaN coordinate counts as cut.
[[nodiscard]] bool rounded_clip_cuts(const std::array<float, 4>& rect,
                                     std::span<const ClipCorner> corners);

struct ImeClause {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  bool target = false;

  friend bool operator==(const ImeClause&, const ImeClause&) = default;
};

// The composition's clauses as UTF-8 byte ranges; a clause is the target
// when its first unit's attribute is 1 or 3.
[[nodiscard]] std::vector<ImeClause> ime_clause_ranges(std::u16string_view text,
                                                       std::span<const std::uint32_t> clauses,
                                                       std::span<const std::uint8_t> attributes);

}  // namespace tarn
