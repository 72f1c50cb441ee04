#include "tarn/runtime/input/drag_select.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tarn/runtime/field/caret.h"
#include "tarn/runtime/field/press_units.h"
#include "tarn/runtime/paint/selection_view.h"
#include "tarn/runtime/selection/selection_command.h"
#include "tarn/runtime/tree/laid_out_text.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

// The three bytes of "…" a cut text shows in place of what it leaves out.
constexpr std::uint64_t kMarkBytes = 3;

struct LineRect {
  std::uint32_t node = 0;
  Rect rect;

  [[nodiscard]] float top() const { return rect.y; }
  [[nodiscard]] float bottom() const { return rect.y + rect.height; }
};

struct Line {
  float top = 0.0f;
  float bottom = 0.0f;
  std::vector<LineRect> rects;
};

struct Candidate {
  std::uint32_t node = 0;
  std::uint64_t offset = 0;
};

bool inside_subtree(std::span<const RetainedNode> nodes, std::uint32_t node, std::uint32_t root) {
  for (std::optional<std::uint32_t> at = nodes[node].parent; at; at = nodes[*at].parent)
    if (*at == root) return true;
  return false;
}

std::vector<LineRect> scope_rects(const HitCx& cx, const SelectableView& view,
                                  std::uint32_t scope) {
  std::vector<LineRect> rects;
  for (auto i = static_cast<std::uint32_t>(scope + 1); i < view.nodes.size(); ++i) {
    if (!inside_subtree(view.nodes, i, scope)) break;
    if (!selectable_in_scope(view, i, scope)) continue;
    const Rect r = element_visible_rect(cx, i);
    if (r.width > 0.0f && r.height > 0.0f) rects.push_back({i, r});
  }
  std::ranges::stable_sort(rects, [](const LineRect& a, const LineRect& b) {
    return std::strong_order(a.top(), b.top()) < 0;
  });
  return rects;
}

std::vector<Line> group_lines(const std::vector<LineRect>& rects) {
  std::vector<Line> lines;
  for (const LineRect& r : rects) {
    if (!lines.empty() && r.top() < lines.back().bottom) {
      Line& line = lines.back();
      line.bottom = std::isnan(line.bottom) ? r.bottom() : std::max(line.bottom, r.bottom());
      line.rects.push_back(r);
    } else {
      lines.push_back(Line{r.top(), r.bottom(), {r}});
    }
  }
  return lines;
}

float across_distance(const Rect& r, float x) {
  return std::max({0.0f, r.x - x, x - (r.x + r.width)});
}

Candidate line_end(const SelectableView& view, const Line& line) {
  const auto last = std::ranges::max(line.rects, {}, &LineRect::node);
  return {last.node, node_text(view.nodes[last.node]).size()};
}

Candidate line_start(const Line& line) {
  return {std::ranges::min(line.rects, {}, &LineRect::node).node, 0};
}

// The point between lines, above them all or below them all.
std::optional<Candidate> off_line(const SelectableView& view, const std::vector<Line>& lines,
                                  float y, std::uint64_t anchor) {
  const Line* above = nullptr;
  const Line* below = nullptr;
  for (const Line& line : lines) {
    if (line.bottom <= y) above = &line;
    if (below == nullptr && line.top > y) below = &line;
  }
  if (above != nullptr && below != nullptr)
    return line_start(*below).node > anchor ? line_end(view, *above) : line_start(*below);
  if (above != nullptr) return line_end(view, *above);
  if (below != nullptr) return line_start(*below);
  return std::nullopt;
}

std::optional<Candidate> candidate_in_scope(const HitCx& cx, const SelectableView& view,
                                            std::uint32_t scope, std::uint64_t anchor, Point p) {
  const std::vector<Line> lines = group_lines(scope_rects(cx, view, scope));
  for (const Line& line : lines) {
    if (!(line.top <= p.y && p.y < line.bottom)) continue;
    const LineRect* nearest = &line.rects.front();
    for (const LineRect& r : line.rects)
      if (across_distance(r.rect, p.x) < across_distance(nearest->rect, p.x)) nearest = &r;
    const std::optional<std::uint64_t> offset = text_offset_at_point(cx, nearest->node, p);
    if (!offset) return std::nullopt;
    return Candidate{nearest->node, *offset};
  }
  return off_line(view, lines, p.y, anchor);
}

selection_command_kind::Track track_to(const SelectableView& view, const Candidate& at,
                                       ByteOffsets unit_range, std::uint64_t anchor,
                                       const SelectionRange& range) {
  const auto [start, end] = unit_range;
  selection_command_kind::Track track;
  if (at.node == anchor) {
    if (start >= range.unit_start) {
      track.anchor_offset = range.unit_start;
      track.focus_offset = std::max(end, range.unit_end);
    } else {
      track.anchor_offset = range.unit_end;
      track.focus_offset = start;
    }
    return track;
  }
  const bool after = at.node > anchor;
  track.anchor_offset = after ? range.unit_start : range.unit_end;
  track.focus_offset = after ? end : start;
  track.focus_path = std::string(view.nodes[at.node].path);
  track.focus_text = std::string(node_text(view.nodes[at.node]));
  return track;
}

// A display offset of a cut text in its full text.
std::uint64_t through_cut(std::uint64_t shown, const std::optional<ByteRange>& cut) {
  if (!cut || shown <= cut->start) return shown;
  if (shown < cut->start + kMarkBytes) return cut->end;
  return cut->end + (shown - cut->start - kMarkBytes);
}

}  // namespace

Rect element_visible_rect(const HitCx& cx, std::uint32_t index) {
  const Vec4 drawn = element_drawn_edges(cx, index);
  const Vec4 clip = element_clip_rect(cx, index);
  const float x = std::max(clip.x, drawn.x);
  const float y = std::max(clip.y, drawn.y);
  return Rect{x, y, std::max(0.0f, std::min(clip.z, drawn.z) - x),
              std::max(0.0f, std::min(clip.w, drawn.w) - y)};
}

std::optional<std::uint64_t> text_offset_at_point(const HitCx& cx, std::uint32_t node, Point p) {
  const RetainedNode& n = cx.tree.nodes[node];
  if (!has_laid_out_text(n)) return std::nullopt;
  const float w = cx.scale > 0.0f ? cx.scale : 1.0f;
  const Point local = pointer_local_point(cx, node, p);
  const Point origin = text_content_origin(n, {0.0f, 0.0f, n.size.x, n.size.y}, 1.0f, w);
  const HitResult hit = paragraphs_hit_test(text_ref_of(*n.measured_text), (local.x - origin.x) * w,
                                            (local.y - origin.y) * w);
  return std::min<std::uint64_t>(through_cut(hit.offset, n.text_cut), (*n.text)->text.size());
}

bool drag_select_to_point(const SelectionInputCx& cx, Point p) {
  const auto* active = std::get_if<selection_store::Active>(&cx.store);
  if (active == nullptr) return false;
  const SelectionUnit unit = active->unit;
  const SelectionNodes nodes = selection_nodes(cx.hit);
  const SelectableView& view = nodes.view;
  const SelectableRef anchor = selection_anchor_ref(view, cx.store);
  if (anchor.none()) {
    selection_command(view, cx.store, cx.tracking, selection_command_kind::Clear{});
    return true;
  }
  if (anchor.kind != SelectableRef::Kind::Element) return false;
  const auto anchor_node = static_cast<std::uint32_t>(anchor.index);
  const std::optional<std::uint32_t> scope = nearest_scope(view.nodes, anchor_node);
  std::optional<Candidate> at;
  if (scope && node_live(view, *scope)) {
    at = candidate_in_scope(cx.hit, view, *scope, anchor_node, p);
  } else if (const std::optional<std::uint64_t> offset =
                 text_offset_at_point(cx.hit, anchor_node, p)) {
    at = Candidate{anchor_node, *offset};
  }
  if (!at) return false;
  const ByteOffsets unit_range = unit_range_at(view.nodes[at->node], at->offset, unit);
  const std::vector<SelectionEffect> effects =
      selection_transition(cx.store, track_to(view, *at, unit_range, anchor_node, active->range));
  apply_selection_effects(view, cx.store, cx.tracking, effects);
  return !effects.empty();
}

}  // namespace tarn
