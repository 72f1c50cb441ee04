#include "tarn/runtime/paint/hit_queries.h"

#include <algorithm>
#include <cmath>

#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/focus/modal_record.h"
#include "tarn/runtime/paint/exit_cache.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/paint/turn.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

constexpr float kLeastScale = 0.0001f;

const Semantics* semantics_of(const RetainedNode& node) {
  return node.semantics ? &**node.semantics : nullptr;
}

bool is_field(const RetainedNode& node) {
  const Semantics* sem = semantics_of(node);
  return sem != nullptr && sem->edit_field.has_value();
}

bool is_focusable_flag(const RetainedNode& node) {
  const Semantics* sem = semantics_of(node);
  return sem != nullptr && sem->behaviour && (*sem->behaviour)->focusable != 0;
}

bool selectable_text(const RetainedNode& node) {
  return node.text && (*node.text)->selectable != 0;
}

// The handlers that make an element the pointer's own target.
bool handles_pointer(const Handlers& h) {
  return h.on_press || h.on_double_press || h.on_hover || h.on_drag || h.drag_out_source;
}

bool inside_modal_scope(const HitCx& cx, std::uint32_t index) {
  if (!cx.modal.mask) return true;
  return index < cx.modal.mask->size() && (*cx.modal.mask)[index] == 1;
}

bool leaving(const HitCx& cx, std::uint32_t index) {
  return node_in_exit(cx.tree, cx.motion, cx.paint, index);
}

// Paint leaves a node it did not draw with neither size nor opacity.
const PaintedRecord* drawn_record(const HitCx& cx, std::uint32_t index) {
  if (index >= cx.paint.painted.size()) return nullptr;
  const PaintedRecord& r = cx.paint.painted[index];
  if (r.opacity <= 0.0f && r.rect.width <= 0.0f && r.rect.height <= 0.0f) return nullptr;
  return &r;
}

Vec4 retained_rect(const RetainedNode& node) {
  const auto& r = node.laid_rect;
  return Vec4{r[0], r[1], r[2], r[3]};
}

// The rotation the element is drawn under, when there is one.
const Turn* turn_of(const HitCx& cx, std::uint32_t index) {
  const DisplayList& list = cx.paint.display_list;
  if (list.turns.empty() || index >= list.records.size()) return nullptr;
  const std::uint32_t rotation = list.records[index].rotation;
  if (rotation == 0 || rotation > list.turns.size()) return nullptr;
  return &list.turns[rotation - 1];
}

// The window point in the rotation's own space, device pixels: the
// transpose undoes a rotation.
Point into_turn(const Turn& turn, Point p, float s) {
  const float u = p.x * s - turn.offset.x;
  const float v = p.y * s - turn.offset.y;
  const Vec4& m = turn.matrix;
  return {m.x * u + m.z * v, m.y * u + m.w * v};
}

bool in_half_open(const Vec4& r, Point p) {
  return r.x <= p.x && p.x < r.z && r.y <= p.y && p.y < r.w;
}

// A NaN side of the rectangle gives way to the clip's.
bool in_clipped(const Vec4& r, const Vec4& clip, Point p) {
  const auto lo = [](float a, float c) { return std::isnan(a) ? c : std::max(a, c); };
  const auto hi = [](float a, float c) { return std::isnan(a) ? c : std::min(a, c); };
  return lo(r.x, clip.x) <= p.x && lo(r.y, clip.y) <= p.y && p.x < hi(r.z, clip.z) &&
         p.y < hi(r.w, clip.w);
}

bool in_turned_shape(const Turn& turn, Point p, float s) {
  const Point window{p.x * s, p.y * s};
  if (!in_half_open(turn.clip, window)) return false;
  return in_half_open(turn.rect, into_turn(turn, p, s));
}

// Paint records an element under a turn where it lies before the turn
// (logical units of the turn's own space): the point goes back through
// the turn, and the turn's clip holds in the window.
bool in_turned_entry(const Turn& turn, const Vec4& rect, Point p, float s) {
  if (!in_half_open(turn.clip, Point{p.x * s, p.y * s})) return false;
  const Point q = into_turn(turn, p, s);
  return in_half_open(rect, Point{q.x / s, q.y / s});
}

bool entry_holds(const HitCx& cx, const Vec4& rect, std::uint32_t index, Point p) {
  const Turn* turn = turn_of(cx, index);
  if (turn == nullptr) return in_half_open(rect, p);
  return in_turned_entry(*turn, rect, p, cx.scale);
}

// An element under a turn is tested against its own hit entries, which
// paint keeps in the turn's space; one without entries against the shape
// of the turned element it lies in.
bool in_turned_element(const HitCx& cx, const Turn& turn, std::uint32_t index, Point p) {
  const std::uint64_t id = cx.tree.nodes[index].node_id;
  bool recorded = false;
  for (const PointerRegion& entry : cx.paint.regions.pointer_regions) {
    if (entry.node_id != id) continue;
    if (in_turned_entry(turn, entry.rect, p, cx.scale)) return true;
    recorded = true;
  }
  return !recorded && in_turned_shape(turn, p, cx.scale);
}

template <class Takes>
std::optional<std::uint32_t> topmost_at(const HitCx& cx, Point p, Takes takes) {
  const std::vector<PointerRegion>& entries = cx.paint.regions.pointer_regions;
  for (std::size_t i = entries.size(); i-- > 0;) {
    const std::optional<std::uint32_t> index = node_index_of(cx.tree, entries[i].node_id);
    if (!index || !entry_holds(cx, entries[i].rect, *index, p)) continue;
    if (reachable(cx, *index) && takes(cx.tree.nodes[*index])) return index;
  }
  return std::nullopt;
}

// A selectable text that does not handle the pointer itself gives it to
// the nearest ancestor that does, unless the walk meets an element input
// cannot reach or a dismissible overlay first.
std::optional<std::uint32_t> pointer_owner_above(const HitCx& cx, std::uint32_t t) {
  const std::vector<RetainedNode>& nodes = cx.tree.nodes;
  for (std::optional<std::uint32_t> at = nodes[t].parent; at && *at < nodes.size();
       at = nodes[*at].parent) {
    const RetainedNode& node = nodes[*at];
    if (!reachable(cx, *at) || node.handler_slots().dismiss_mode != DismissMode::Empty) return t;
    if (handles_pointer(node.handler_slots()) || is_focusable_flag(node)) return *at;
  }
  return t;
}

// Whether the node takes focus for itself and lies inside `ancestor`
// (strictly). A text field's handlers live in its edit record, so a field
// counts as holding them without a handler record.
bool focusable_within(const std::vector<RetainedNode>& nodes, std::uint32_t node,
                      std::uint32_t ancestor) {
  if ((!nodes[node].handlers && !is_field(nodes[node])) || !is_focusable(nodes, node)) return false;
  for (std::optional<std::uint32_t> at = nodes[node].parent; at; at = nodes[*at].parent)
    if (*at == ancestor) return true;
  return false;
}

}  // namespace

bool takes_pointer_input(const RetainedNode& node) {
  const Handlers& h = node.handler_slots();
  const bool handler = handles_pointer(h) || h.on_secondary_press || h.on_middle_press ||
                       h.on_hover_change || h.on_pointer_move_local || h.on_drag_start ||
                       h.on_drag_end || h.dismiss_mode != DismissMode::Empty;
  return handler || is_field(node) || node.role == "textbox" || is_focusable_flag(node) ||
         selectable_text(node);
}

bool disabled(const RetainedNode& node) {
  const Semantics* sem = semantics_of(node);
  return sem != nullptr && sem->disabled != 0;
}

bool reachable(const HitCx& cx, std::uint32_t index) {
  return !disabled(cx.tree.nodes[index]) && inside_modal_scope(cx, index) && !leaving(cx, index);
}

bool sets_cursor(const RetainedNode& node) {
  return node.handler_slots().rare_slots().cursor.has_value();
}

std::optional<std::uint32_t> topmost_hittable_at(const HitCx& cx, Point p) {
  return topmost_at(cx, p, takes_pointer_input);
}

std::optional<std::uint32_t> topmost_cursor_at(const HitCx& cx, Point p) {
  return topmost_at(cx, p, [](const RetainedNode& node) {
    return takes_pointer_input(node) || sets_cursor(node);
  });
}

std::optional<std::uint32_t> pointer_target_at(const HitCx& cx, Point p) {
  const std::optional<std::uint32_t> t = topmost_hittable_at(cx, p);
  if (!t) return std::nullopt;
  const RetainedNode& node = cx.tree.nodes[*t];
  if (is_field(node) || !selectable_text(node) || handles_pointer(node.handler_slots())) return t;
  return pointer_owner_above(cx, *t);
}

std::optional<std::uint32_t> press_focus_target(const HitCx& cx, std::uint32_t index) {
  const std::vector<RetainedNode>& nodes = cx.tree.nodes;
  if (is_field(nodes[index])) {
    if (is_focusable(nodes, index)) return index;
    return std::nullopt;
  }
  if (nodes[index].role != "textbox") return std::nullopt;
  std::optional<std::uint32_t> found;
  for (std::uint32_t i = 0; i < nodes.size(); ++i) {
    if (!is_field(nodes[i]) || !focusable_within(nodes, i, index)) continue;
    if (found) return std::nullopt;
    found = i;
  }
  return found;
}

Vec4 element_drawn_edges(const HitCx& cx, std::uint32_t index) {
  const PaintedRecord* drawn = drawn_record(cx, index);
  if (drawn == nullptr) return retained_rect(cx.tree.nodes[index]);
  const Rect& r = drawn->rect;
  return Vec4{r.x, r.y, r.x + r.width, r.y + r.height};
}

// Under a turn the clip paint hands on lies in the turn's space: its
// window bounds, cut by the turn's own clip (an unbounded clip is the
// turn's).
Vec4 clip_through_turn(const Turn& turn, const Vec4& clip) {
  const bool unbounded = clip.x <= kUnboundedClip.x && clip.y <= kUnboundedClip.y &&
                         clip.z >= kUnboundedClip.z && clip.w >= kUnboundedClip.w;
  const Vec4 mapped = unbounded ? kUnboundedClip : rotated_rect_bounds(turn, clip);
  return Vec4{std::fmax(mapped.x, turn.clip.x), std::fmax(mapped.y, turn.clip.y),
              std::fmin(mapped.z, turn.clip.z), std::fmin(mapped.w, turn.clip.w)};
}

Vec4 element_clip_rect(const HitCx& cx, std::uint32_t index) {
  const std::optional<std::uint32_t> parent = cx.tree.nodes[index].parent;
  const DisplayList& list = cx.paint.display_list;
  if (!parent || drawn_record(cx, *parent) == nullptr || index >= list.records.size())
    return kUnboundedClip;
  Vec4 c = list.records[index].clip.visible.clip;
  if (const Turn* turn = turn_of(cx, index)) c = clip_through_turn(*turn, c);
  const float s = cx.scale;
  return Vec4{c.x / s, c.y / s, c.z / s, c.w / s};
}

bool hit_test_point(const HitCx& cx, std::uint32_t index, Point p) {
  if (index >= cx.tree.nodes.size()) return false;
  if (const Turn* turn = turn_of(cx, index)) return in_turned_element(cx, *turn, index, p);
  return in_clipped(element_drawn_edges(cx, index), element_clip_rect(cx, index), p);
}

bool region_holds(const HitCx& cx, std::uint64_t node_id, const Vec4& rect, Point p) {
  const std::optional<std::uint32_t> index = node_index_of(cx.tree, node_id);
  return index && entry_holds(cx, rect, *index, p);
}

Point pointer_local_point(const HitCx& cx, std::uint32_t index, Point p) {
  const PaintedRecord* drawn = drawn_record(cx, index);
  if (drawn == nullptr) {
    const Vec4 r = retained_rect(cx.tree.nodes[index]);
    return {p.x - r.x, p.y - r.y};
  }
  float k = index < cx.paint.scales.size() ? cx.paint.scales[index] : 1.0f;
  k = std::isnan(k) ? kLeastScale : std::max(k, kLeastScale);
  if (const Turn* turn = turn_of(cx, index)) {
    const Point q = into_turn(*turn, p, cx.scale);
    return {(q.x - turn->rect.x) / cx.scale / k, (q.y - turn->rect.y) / cx.scale / k};
  }
  return {(p.x - drawn->rect.x) / k, (p.y - drawn->rect.y) / k};
}

std::optional<std::uint32_t> find_node_by_path(const HitCx& cx, std::string_view path) {
  for (std::uint32_t i = 0; i < cx.tree.nodes.size(); ++i)
    if (cx.tree.nodes[i].path == path && !leaving(cx, i)) return i;
  return std::nullopt;
}

}  // namespace tarn
