/*
 * Holds small calculations that depend on their arguments alone: comparing paths and focus
 * positions, recognising a key press, carrying byte ranges through shortened text, testing a
 * rectangle against rounded corners, and turning IME clauses into UTF-8 ranges. They share no
 * state and can be called in any order.
 */
#include "tarn/runtime/routines.h"

#include <array>
#include <cmath>
#include <limits>

namespace tarn {
namespace {

// A continuous corner reaches this much farther along each edge than its size.
constexpr float kContinuousReach = 1.5286648f;

// Gives out the segments front to back as views into the caller's string, which must outlive them.
// A segment that begins with "#" is skipped whatever follows the mark. An empty path yields one
// empty segment and then ends.
class NonIndexSegments {
 public:
  explicit NonIndexSegments(std::string_view path) : rest_(path) {}

  std::optional<std::string_view> next() {
    while (!done_) {
      const std::size_t slash = rest_.find('/');
      std::string_view segment = rest_.substr(0, slash);
      if (slash == std::string_view::npos) {
        done_ = true;
      } else {
        rest_ = rest_.substr(slash + 1);
      }
      if (segment.empty() || segment.front() != '#') return segment;
    }
    return std::nullopt;
  }

 private:
  std::string_view rest_;
  bool done_ = false;
};

std::string_view after_first_segment(std::string_view path) {
  const std::size_t slash = path.find('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
}

// The UTF-8 length of the first `units` UTF-16 units.
std::uint32_t utf8_length(std::u16string_view text, std::uint32_t units) {
  std::uint32_t bytes = 0;
  for (std::uint32_t i = 0; i < units && i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u < 0x80) {
      bytes += 1;
    } else if (u < 0x800) {
      // Four bytes are counted only when both halves of a surrogate pair lie within the counted
      // units. A lone half, or a pair cut by the limit, falls to the last case and counts three.
      bytes += 2;
    } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && i + 1 < text.size() &&
               text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      bytes += 4;
      ++i;
    } else {
      bytes += 3;
    }
  }
  return bytes;
}

// The distances u and v run from the corner's origin, in the directions its signs give. With
// radius 10, a point at u = v = 2 is hypot(8, 8), about 11.3, from the arc's centre; that exceeds
// 9, so it is cut. At u = v = 4 the distance is about 8.5 and it is kept.
bool corner_cuts(const std::array<float, 4>& rect, const ClipCorner& corner) {
  const float r = corner.radius;
  const float reach = r >= 0.0f ? r : kContinuousReach * -r;
  const std::array<std::array<float, 2>, 4> points = {{
      {rect[0], rect[1]},
      {rect[2], rect[1]},
      {rect[2], rect[3]},
      {rect[0], rect[3]},
  }};
  for (const auto& [x, y] : points) {
    const float u = (x - corner.ox) * corner.sx;
    const float v = (y - corner.oy) * corner.sy;
    // Written so that a NaN lands inside the region.
    const bool in_region = !(u >= reach) && !(v >= reach);
    if (!in_region) continue;
    // For a continuous corner, whose size comes as a negative radius, a point anywhere within
    // reach counts as cut; the curve itself isn't evaluated.
    if (r <= 0.0f) return true;
    if (!(std::hypot(r - u, r - v) <= r - 1.0f)) return true;
  }
  return false;
}

}  // namespace

// The first segments are left out of the comparison, so "app/list/#1/row" equals
// "main/list/#4/row".
bool paths_equal_skipping_indexes(std::string_view a, std::string_view b) {
  NonIndexSegments left(after_first_segment(a)), right(after_first_segment(b));
  while (true) {
    const std::optional<std::string_view> x = left.next();
    const std::optional<std::string_view> y = right.next();
    if (!x || !y) return !x && !y;
    if (*x != *y) return false;
  }
}

bool is_alt_space(const KeyEvent& event) {
  return event.key.kind == Key::Kind::Text && event.key.text == " " && event.alt &&
         !event.control && !event.meta && !event.repeat;
}

// Tab values below 1 rank after all positive ones, and ties go by node index: tab 2 on node 9
// comes before tab 0 on node 1.
bool focus_order_less(std::int32_t tab_a, std::uint32_t node_a, std::int32_t tab_b,
                      std::uint32_t node_b) {
  const auto rank = [](std::int32_t tab) {
    return tab < 1 ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(tab);
  };
  if (rank(tab_a) != rank(tab_b)) return rank(tab_a) < rank(tab_b);
  return node_a < node_b;
}

// The cut bytes give way to a marker of 3 bytes. With the cut 4 to 10, the range 2 to 12 becomes 2
// to 9, 2 to 6 becomes 2 to 7, 6 to 12 becomes 7 to 9, and 5 to 8 vanishes.
std::optional<ByteRange> range_through_elision(ByteRange range, ByteRange cut) {
  const auto [s, e] = range;
  const auto [a, b] = cut;
  const auto shifted = [&](std::uint32_t x) { return x + 3 - (b - a); };
  const auto nonempty = [](std::uint32_t from, std::uint32_t to) -> std::optional<ByteRange> {
    if (from >= to) return std::nullopt;
    return ByteRange{from, to};
  };
  if (a >= e) return nonempty(s, e);
  if (s >= b) return nonempty(shifted(s), shifted(e));
  if (s <= a) {
    if (e > b) return ByteRange{s, shifted(e)};
    if (s < a) return ByteRange{s, a + 3};
    return std::nullopt;
  }
  if (e <= b) return std::nullopt;
  return ByteRange{a + 3, shifted(e)};
}

bool rounded_clip_cuts(const std::array<float, 4>& rect, std::span<const ClipCorner> corners) {
  for (const ClipCorner& corner : corners)
    if (corner_cuts(rect, corner)) return true;
  return false;
}

std::vector<ImeClause> ime_clause_ranges(std::u16string_view text,
                                         std::span<const std::uint32_t> clauses,
                                         std::span<const std::uint8_t> attributes) {
  std::vector<ImeClause> out;
  // The clauses are boundaries, so n of them enclose at most n - 1 ranges; fewer than two give
  // none.
  for (std::size_t i = 0; i + 1 < clauses.size(); ++i) {
    const std::uint32_t p = clauses[i];
    const std::uint32_t q = clauses[i + 1];
    // Empty or reversed clauses and those that run past the text are dropped, and the rest still
    // come through.
    if (!(p < q && q <= text.size())) continue;
    // The attribute at the clause's first unit speaks for the whole clause; if it is missing, the
    // clause is no target.
    const bool target = p < attributes.size() && (attributes[p] == 1 || attributes[p] == 3);
    out.push_back(ImeClause{utf8_length(text, p), utf8_length(text, q), target});
  }
  return out;
}

}  // namespace tarn
