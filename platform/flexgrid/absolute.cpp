/*
 * Takes the boxes that flow layout set aside in LayoutOutput::pending, sizes them and writes their
 * layouts into the tree. They wait with a static position and their parent's offset until
 * finish_container runs for a box that is a containing block; otherwise the list goes back into
 * the output for an ancestor. layout_root places what is left at the end. place_one fixes the size
 * first, then the position, and the edges it returns grow the container's content size.
 */
#include <algorithm>
#include <cmath>

#include "platform/flexgrid/box.h"

// Absolutely positioned boxes (CSS 2 §10.3.7 and §10.6.4): insets against
// the containing block's padding box, shrink-to-fit sizes, auto margins.
namespace flexgrid {
namespace {

using box::OptSize;

// One axis of the placement: the insets, margins and size along it.
struct AxisPlacement {
  std::optional<float> start_inset;
  std::optional<float> end_inset;
  float margin_start = 0.0f;
  float margin_end = 0.0f;
  bool margin_start_auto = false;
  bool margin_end_auto = false;
  float containing = 0.0f;

  // The size an auto size stretches to when both insets are set.
  [[nodiscard]] std::optional<float> stretched() const {
    // A containing size of 200 with insets 10 and 20 and margins of 5 each stretches to 160;
    // insets that overlap give 0, not a negative size.
    if (!start_inset || !end_inset) return std::nullopt;
    return std::max(containing - *start_inset - *end_inset - margin_start - margin_end, 0.0f);
  }
  [[nodiscard]] float available() const {
    return std::max(
        containing - start_inset.value_or(0) - end_inset.value_or(0) - margin_start - margin_end,
        0.0f);
  }

  // The border box's start, relative to the containing block. `end_wins`
  // drops the start inset of an over-constrained box (right to left).
  [[nodiscard]] float position(float size, float static_start, float static_area,
                               float static_align, std::optional<float> safe_align, bool end_wins,
                               bool split_negative) const {
    if (start_inset && end_inset) {
      float free = containing - *start_inset - *end_inset - size - margin_start - margin_end;
      // With 100 to fill, insets of 10 and a size of 40, free is 40 and two auto margins put the
      // start at 30. When free is -20, the vertical axis (split_negative) still halves it and
      // starts at 0; the horizontal one overflows past the end, or past the start with end_wins.
      if (margin_start_auto && margin_end_auto) {
        if (free >= 0 || split_negative) return *start_inset + free / 2;
        return end_wins ? *start_inset + free : *start_inset;
      }
      // free already has margin_start taken off, so adding it back leaves the box against the end
      // inset and end margin.
      if (margin_start_auto) return *start_inset + free + margin_start;
      if (margin_end_auto) return *start_inset + margin_start;
      if (end_wins) return containing - *end_inset - margin_end - size;
      return *start_inset + margin_start;
    }
    if (start_inset) return *start_inset + margin_start;
    if (end_inset) return containing - *end_inset - margin_end - size;
    // The margin box is aligned in the static area, 0 being its start and 1 its end: an outer size
    // of 100 in an area of 300 with alignment 1 moves by 200. safe_align, where set, takes over
    // once the box is larger than the area.
    float outer = size + margin_start + margin_end;
    float align = safe_align && outer > static_area ? *safe_align : static_align;
    return static_start + (static_area - outer) * align + margin_start;
  }
};

Bounds place_one(LayoutTree& tree, const PendingAbsolute& p, const ContainingBlock& cb) {
  const BoxStyle& s = tree.style(p.node);
  OptSize cb_size{cb.size.width, cb.size.height};
  box::Insets insets = box::resolve_insets(s, cb.size.width);
  box::Sizes sizes = box::resolve_sizes(s, cb_size, insets);
  Rect<float> margin = box::resolve_sides(s.margin, cb.size.width);
  AxisPlacement x{box::resolve(s.inset.left, cb.size.width),
                  box::resolve(s.inset.right, cb.size.width),
                  margin.left,
                  margin.right,
                  s.margin.left.is_auto(),
                  s.margin.right.is_auto(),
                  cb.size.width};
  AxisPlacement y{box::resolve(s.inset.top, cb.size.height),
                  box::resolve(s.inset.bottom, cb.size.height),
                  margin.top,
                  margin.bottom,
                  s.margin.top.is_auto(),
                  s.margin.bottom.is_auto(),
                  cb.size.height};

  LayoutRequest r;
  r.parent = cb_size;
  r.known = box::known_size(sizes, r, s.aspect_ratio);
  // A width from the style or the ratio wins over stretching. A stretched 160 with a ratio of 2
  // gives a height of 80, so the height is filled in before the vertical insets are looked at.
  if (!r.known.width) {
    r.known.width = box::clamp(x.stretched(), sizes.min.width, sizes.max.width);
    // A stretched width gives a box with a ratio its height (CSS Sizing 4
    // §5.1).
    r.known = box::known_size(sizes, r, s.aspect_ratio);
  }
  if (!r.known.height) {
    r.known.height = box::clamp(y.stretched(), sizes.min.height, sizes.max.height);
  }
  // Shrink-to-fit: min(max-content, max(min-content, available)).
  auto measure = [&](AvailableSpace width) {
    LayoutRequest m = r;
    m.mode = RunMode::SizeOnly;
    // box::inner_available takes the margins off the available space, and available() has done so
    // already, so they are added back here.
    m.available = {width, AvailableSpace::definite(y.available() + margin.top + margin.bottom)};
    return tree.layout_child(p.node, m).size;
  };
  if (!r.known.width) {
    float width = measure(AvailableSpace::max_content()).width;
    // Min-content is measured only when max-content does not fit. With 200 available, a
    // max-content of 300 and a min-content of 80 give 200; a min-content of 250 gives 250 and
    // overflows.
    if (width > x.available()) {
      width = std::max(measure(AvailableSpace::min_content()).width, x.available());
    }
    r.known.width = box::clamp(width, sizes.min.width, sizes.max.width);
  }
  if (!r.known.height) {
    r.known.height = box::clamp(measure(AvailableSpace::definite(*r.known.width)).height,
                                sizes.min.height, sizes.max.height);
    // A height from the content is no basis for the children's
    // percentages (CSS 2 §10.5).
    r.indefinite.height = true;
  }
  r.available = {AvailableSpace::definite(*r.known.width),
                 AvailableSpace::definite(*r.known.height)};
  LayoutOutput out = tree.layout_child(p.node, r);

  // The static position is relative to the parent; parent_offset carries it to the border box of
  // the containing block and cb.origin on to the padding box, for example 50 + 10 - 2 = 58.
  Point<float> static_in_cb{p.parent_offset.x + p.static_position.x - cb.origin.x,
                            p.parent_offset.y + p.static_position.y - cb.origin.y};
  bool rtl = cb.direction == Direction::Rtl;
  float left = cb.origin.x + x.position(out.size.width, static_in_cb.x, p.static_area.width,
                                        p.static_align.x, p.safe_align.x, rtl, false);
  float top = cb.origin.y + y.position(out.size.height, static_in_cb.y, p.static_area.height,
                                       p.static_align.y, p.safe_align.y, false, true);
  // left and top count from the border box of the containing block, but a layout is stored
  // relative to the parent, so the parent's offset comes off again.
  Point<float> location{left - p.parent_offset.x, top - p.parent_offset.y};
  tree.set_layout(p.node, {location, out.size, insets.padding, insets.border, out.content_size});
  return {left, left + out.size.width, top, top + out.size.height};
}

}  // namespace

Placement place_absolute(LayoutTree& tree, std::vector<PendingAbsolute> pending,
                         const ContainingBlock& block) {
  Placement result;
  // Without a containing block the boxes go back untouched and bounds stays empty, which tells the
  // caller to leave its content size alone.
  if (!block.is_containing_block) {
    result.remaining = std::move(pending);
    return result;
  }
  for (const PendingAbsolute& p : pending) {
    Bounds b = place_one(tree, p, block);
    if (!result.bounds) {
      result.bounds = b;
      continue;
    }
    result.bounds =
        Bounds{std::min(result.bounds->min_x, b.min_x), std::max(result.bounds->max_x, b.max_x),
               std::min(result.bounds->min_y, b.min_y), std::max(result.bounds->max_y, b.max_y)};
  }
  return result;
}

ContainingBlock containing_block_of(const BoxStyle& style, const LayoutOutput& output,
                                    std::optional<float> parent_width) {
  box::Insets insets = box::resolve_insets(style, parent_width);
  const Rect<float>& border = insets.border;
  ContainingBlock cb;
  // The origin needs no gutter because the scrollbar room lies at the right and bottom. A width of
  // 200 with borders of 2 and a gutter of 15 leaves 181.
  cb.origin = {border.left, border.top};
  // The padding box, inside the scrollbars.
  cb.size = {
      std::max(output.size.width - border.left - border.right - insets.gutter.width, 0.0f),
      std::max(output.size.height - border.top - border.bottom - insets.gutter.height, 0.0f)};
  cb.direction = style.direction;
  cb.is_containing_block = style.position != Position::Static;
  cb.overflow_x = style.overflow_x;
  cb.overflow_y = style.overflow_y;
  return cb;
}

void finish_container(LayoutTree& tree, const BoxStyle& style, LayoutOutput& output,
                      std::optional<float> parent_width) {
  if (output.pending.empty()) return;
  Placement placed = place_absolute(tree, std::move(output.pending),
                                    containing_block_of(style, output, parent_width));
  output.pending = std::move(placed.remaining);
  if (placed.bounds) {
    output.content_size.width = std::max(output.content_size.width, placed.bounds->max_x);
    output.content_size.height = std::max(output.content_size.height, placed.bounds->max_y);
  }
}

LayoutOutput layout_root(LayoutTree& tree, NodeId root, Size<AvailableSpace> available) {
  LayoutRequest r;
  r.parent = {available.width.definite_value(), available.height.definite_value()};
  r.available = available;
  LayoutOutput out = tree.layout_child(root, r);
  const BoxStyle& style = tree.style(root);
  if (!out.pending.empty()) {
    // The initial containing block takes what no ancestor placed.
    ContainingBlock cb = containing_block_of(style, out, r.parent.width);
    // Set whatever the root's position is, since no further ancestor could take the boxes.
    cb.is_containing_block = true;
    Placement placed = place_absolute(tree, std::move(out.pending), cb);
    out.pending.clear();
    if (placed.bounds) {
      out.content_size.width = std::max(out.content_size.width, placed.bounds->max_x);
      out.content_size.height = std::max(out.content_size.height, placed.bounds->max_y);
    }
  }
  box::Insets insets = box::resolve_insets(style, r.parent.width);
  Rect<float> margin = box::resolve_sides(style.margin, r.parent.width);
  // No parent lays out the root, so its layout is written here, offset by its own margins.
  tree.set_layout(
      root, {{margin.left, margin.top}, out.size, insets.padding, insets.border, out.content_size});
  return out;
}

}  // namespace flexgrid
