#include "tarn/runtime/input/hover.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ranges>
#include <set>
#include <span>

#include "tarn-motion/scene/scene.h"
#include "tarn-motion/store/store.h"
#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/focus/modal_record.h"
#include "tarn/runtime/input/hover_tests.h"
#include "tarn/runtime/input/key_route.h"
#include "tarn/runtime/interaction/input_queue.h"
#include "tarn/runtime/interaction/pointer_state.h"
#include "tarn/runtime/motion/channels.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/frame_inputs.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/paint/region_lookup.h"
#include "tarn/runtime/tree/pointer_styling.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

// Hover leaves over the default motion and arrives at once; a press takes
// a tenth of a second to show and a quarter to fade.
constexpr float kHoverLeave = 0.1f;
constexpr float kPressShow = 0.1f;
constexpr float kPressFade = 0.25f;
// A press value springs back with a little bounce.
constexpr float kPressValueBounce = 0.15f;

bool path_within(std::string_view inner, std::string_view outer) {
  return inner.starts_with(outer) && (inner.size() == outer.size() || inner[outer.size()] == '/');
}

const PressRecord* held_press(const PointerState& state) {
  return std::get_if<PressRecord>(&state.press);
}

// The properties that carry layout motion.
constexpr std::array<PropId, 3> kLayoutProps = {prop::kFrame, prop::kOffset, prop::kTravel};

bool has_delays(const Handlers& h) {
  return h.hover_delays[0] != 0.0f || h.hover_delays[1] != 0.0f;
}

// An element without delays is told at once; one with them through its
// delay entry.
void queue_immediate_change(const HitCx& hit, std::vector<QueuedInput>& queue,
                            const std::string& path, bool hovered) {
  const std::optional<std::uint32_t> index = find_node_by_path(hit, path);
  if (index && has_delays(hit.tree.nodes[*index].handler_slots())) return;
  queue_input_event(queue, input::HoverChange{path, hovered});
}

void wake_for(const PointerState& state, std::vector<double>& deadlines, std::string_view path) {
  const auto entry = std::ranges::find(state.hover_delays, path, &HoverDelayEntry::path);
  if (entry == state.hover_delays.end()) return;
  insert_wake_deadline(deadlines, entry->time);
}

void step_delays(const HoverChainCx& cx, const std::vector<std::string>& chain) {
  std::set<std::string> paths(chain.begin(), chain.end());
  for (const HoverDelayEntry& e : cx.state.hover_delays)
    paths.insert(e.path);
  const bool show_allowed = !cx.state.pressed_since_move && held_press(cx.state) == nullptr;
  for (const std::string& path : paths) {
    const std::optional<std::uint32_t> index = find_node_by_path(cx.hit, path);
    if (!index) continue;
    const Handlers& h = cx.hit.tree.nodes[*index].handler_slots();
    if (!has_delays(h)) continue;
    const bool in_chain = std::ranges::find(chain, path) != chain.end();
    const bool later = hover_delay_apply(
        cx.state, path,
        hover_delay::Update{in_chain, show_allowed, h.hover_delays[0], h.hover_delays[1], cx.now},
        cx.queue);
    if (later) wake_for(cx.state, cx.deadlines, path);
  }
}

bool path_moving(const HitCx& hit, const std::string& path) {
  const std::optional<std::uint32_t> index = find_node_by_path(hit, path);
  return index && element_moving(hit, *index);
}

// While elements move under a resting pointer the chain stays as it was,
// less the elements that went away.
std::vector<std::string> kept_chain(const HoverReads& cx) {
  std::vector<std::string> kept;
  for (const std::string& path : cx.state.hovered_paths) {
    const std::optional<std::uint32_t> index = find_node_by_path(cx.hit, path);
    if (index && reachable(cx.hit, *index)) kept.push_back(path);
  }
  return kept;
}

void hover_chain_apply(const HoverChainCx& cx, std::vector<std::string> chain) {
  const std::vector<std::string>& old = cx.state.hovered_paths;
  for (const std::string& path : old)
    if (std::ranges::find(chain, path) == chain.end())
      queue_immediate_change(cx.hit, cx.queue, path, false);
  for (const std::string& path : chain)
    if (std::ranges::find(old, path) == old.end())
      queue_immediate_change(cx.hit, cx.queue, path, true);
  step_delays(cx, chain);
  cx.state.hovered_paths = std::move(chain);
}

// The innermost hover group under the pointer: of the group elements the
// pointer is on that can take input, the one with the longest path, the
// later on ties. `indices` lists the elements to try in tree order.
template <class Indices>
std::optional<std::uint32_t> innermost_group_among(const HoverReads& cx, const Indices& indices) {
  if (!cx.state.position) return std::nullopt;
  std::optional<std::uint32_t> best;
  const std::vector<RetainedNode>& nodes = cx.hit.tree.nodes;
  for (const std::uint32_t i : indices) {
    if (!marks_group(nodes[i])) continue;
    if (best && nodes[i].path.size() < nodes[*best].path.size()) continue;
    if (reachable(cx.hit, i) && hit_test_point(cx.hit, i, *cx.state.position)) best = i;
  }
  return best;
}

// Only the innermost group under the pointer lights up its members, and
// the elements that hold it show no hover of their own.
struct HoverGroup {
  std::optional<std::uint32_t> index;
  const std::string* name = nullptr;
};

template <class Indices>
HoverGroup hover_group_among(const HoverReads& cx, const Indices& indices) {
  HoverGroup group;
  group.index = innermost_group_among(cx, indices);
  if (group.index) group.name = &**hover_style_of(cx.hit.tree.nodes[*group.index])->group;
  return group;
}

// Whether the pointer can be on the element anywhere: its box is not
// clipped away wholly. An element under a turn is kept, its box lying in
// the turn's space.
bool can_be_under_pointer(const HitCx& cx, std::uint32_t index) {
  if (!cx.paint.display_list.turns.empty()) return true;
  const Vec4 box = element_drawn_edges(cx, index);
  const Vec4 clip = element_clip_rect(cx, index);
  return std::fmax(box.x, clip.x) < std::fmin(box.z, clip.z) &&
         std::fmax(box.y, clip.y) < std::fmin(box.w, clip.w);
}

// The hover-styled and group elements the pointer can reach or focus
// lights, in tree order, by node id; `styled` lists the nodes that take
// pointer styling. The box test first: it reads the paint's tables, where
// the styling test reads the node's decoration and visual records, which
// for the many nodes of a long list clipped out of its view lie far out of
// the cache.
std::vector<std::uint64_t> hover_candidates_of(const HitCx& cx,
                                               std::span<const std::uint32_t> styled,
                                               const ShownFocus& focus) {
  std::vector<std::uint64_t> ids;
  const std::vector<RetainedNode>& nodes = cx.tree.nodes;
  for (const std::uint32_t i : styled) {
    const bool reached = can_be_under_pointer(cx, i) || focus_shown_within(cx.tree, focus, i);
    if (reached && (styling_of(nodes[i]).hover || marks_group(nodes[i])))
      ids.push_back(nodes[i].node_id);
  }
  return ids;
}

// The candidates' indices in the tree as it is now; a node gone since is
// left out.
std::vector<std::uint32_t> candidate_indices(const HoverReads& cx) {
  std::vector<std::uint32_t> indices;
  indices.reserve(cx.state.hover_candidates.size());
  for (const std::uint64_t id : cx.state.hover_candidates)
    if (const std::optional<std::uint32_t> i = node_index_of(cx.hit.tree, id))
      indices.push_back(*i);
  return indices;
}

bool in_active_group(const RetainedNode& node, const HoverGroup& group) {
  const HoverStyle* style = hover_style_of(node);
  return group.name != nullptr && style != nullptr && style->group && **style->group == *group.name;
}

bool holds_group(const HitCx& hit, std::uint32_t index, const HoverGroup& group) {
  return group.index && *group.index != index &&
         path_within(hit.tree.nodes[*group.index].path, hit.tree.nodes[index].path);
}

bool pressed_here(const HoverReads& cx, std::uint32_t index) {
  const PressRecord* press = held_press(cx.state);
  return press != nullptr && press->tracking != PressTracking::Outside &&
         press->path == cx.hit.tree.nodes[index].path;
}

// Over the element's shape, lit by the focus that shows, a member of the
// group under the pointer or pressed on it; while a press is held, only
// the pressed element and its ancestors.
bool hovered_now(const HoverReads& cx, std::uint32_t index, const HoverGroup& group,
                 const ShownFocus& focus) {
  const RetainedNode& node = cx.hit.tree.nodes[index];
  const std::string_view path = node.path;
  // A hover entry has already found the node in the modal's scope and not
  // leaving: only whether it is enabled is left to ask.
  const bool entry = hover_entry_at(cx.hit, focus, index, cx.state.position);
  if (!(entry || in_active_group(node, group) || pressed_here(cx, index))) return false;
  if (entry ? disabled(node) : !reachable(cx.hit, index)) return false;
  if (holds_group(cx.hit, index, group)) return false;
  const PressRecord* press = held_press(cx.state);
  return press == nullptr || path_within(press->path, path);
}

// The hover-styled elements among `indices` whose hover shows with the
// pointer where it is now, by node id.
std::vector<std::uint64_t> collect_hover_entries(const HoverReads& cx,
                                                 const std::vector<std::uint32_t>& indices,
                                                 const HoverGroup& group, const ShownFocus& focus) {
  std::vector<std::uint64_t> ids;
  for (const std::uint32_t i : indices)
    if (styling_of(cx.hit.tree.nodes[i]).hover && hovered_now(cx, i, group, focus))
      ids.push_back(cx.hit.tree.nodes[i].node_id);
  return ids;
}

// The styled nodes whose pointer state this frame cannot change: while no
// press is held and no group lights its members, a node the pointer lies
// outside of where it was drawn is neither hovered nor pressed, unless the
// focus that shows lies in it, and one that shows neither, nor a press
// value, has nothing to change. Its styling is not asked: that reads its
// visual records, which for most nodes of a long list, drawn far from the
// pointer, lie far out of the cache. Under a turn the drawn box is not the
// shape hit, and no node is passed over.
class StillNodes {
 public:
  StillNodes(const HoverReads& cx, const HoverGroup& group, const ShownFocus& focus) : cx_(cx) {
    on_ = held_press(cx.state) == nullptr && group.name == nullptr &&
          cx.hit.paint.display_list.turns.empty();
    if (!on_) return;
    for (const std::vector<std::uint64_t>* shown :
         {&cx.state.hover_shown, &cx.state.press_shown, &cx.state.press_value_shown}) {
      for (const std::uint64_t id : *shown)
        if (const std::optional<std::uint32_t> i = node_index_of(cx.hit.tree, id))
          showing_.push_back(*i);
    }
    // The focused element and the elements it lies in: a walk up its
    // parents, where testing every node's path would read them all.
    for (std::optional<std::uint32_t> at = focus.index; at; at = cx.hit.tree.nodes[*at].parent)
      showing_.push_back(*at);
  }

  [[nodiscard]] bool holds(std::uint32_t index) const {
    return on_ && pointer_outside(index) && std::ranges::find(showing_, index) == showing_.end();
  }

 private:
  // Each side alone keeps the hit test from holding the point, whatever
  // clip cuts the box and whichever of its edges is not a number.
  [[nodiscard]] bool pointer_outside(std::uint32_t index) const {
    const std::optional<Point>& at = cx_.state.position;
    if (!at) return true;
    const Vec4 r = element_drawn_edges(cx_.hit, index);
    return at->x < r.x || at->x >= r.z || at->y < r.y || at->y >= r.w;
  }

  const HoverReads& cx_;
  bool on_ = false;
  std::vector<std::uint32_t> showing_;
};

// Moves the node's channel towards 1 or 0 when its heading changes; true
// when it did.
bool head(std::vector<std::uint64_t>& shown, std::uint64_t id, bool on) {
  const auto at = std::ranges::find(shown, id);
  if ((at != shown.end()) == on) return false;
  if (on) {
    shown.push_back(id);
  } else {
    shown.erase(at);
  }
  return true;
}

bool style_node(const HoverReads& cx, Scene& scene, std::uint32_t index, const HoverGroup& group,
                const ShownFocus& focus) {
  const RetainedNode& node = cx.hit.tree.nodes[index];
  const Styling styling = styling_of(node);
  bool changed = false;
  // While hover waits for moving elements, only elements coming to rest
  // (not hovered and out of reach) change.
  const bool waiting = cx.state.hover_freeze == HoverFreeze::Waiting;
  if (styling.hover) {
    const bool hovered = hovered_now(cx, index, group, focus);
    // Asked only while hover waits: reachability reads the node's records.
    const bool free = !waiting || (!hovered && !reachable(cx.hit, index));
    if (free && head(cx.state.hover_shown, node.node_id, hovered)) {
      changed = true;
      if (hovered) {
        scene.set_scalar(node.node_id, prop_of(MotionChannel::Hover), ValueKind::Presence, 1.0f);
      } else {
        scene.animate_scalar(node.node_id, prop_of(MotionChannel::Hover), ValueKind::Presence, 0.0f,
                             kHoverLeave, 0.0f);
      }
    }
  }
  const bool pressed = pressed_here(cx, index) && reachable(cx.hit, index);
  if (styling.press && head(cx.state.press_shown, node.node_id, pressed)) {
    changed = true;
    scene.animate_scalar(node.node_id, prop_of(MotionChannel::Press), ValueKind::Presence,
                         pressed ? 1.0f : 0.0f, pressed ? kPressShow : kPressFade, 0.0f);
  }
  const std::optional<float>& value = node.handler_slots().press_value;
  if (value && head(cx.state.press_value_shown, node.node_id, pressed)) {
    changed = true;
    if (pressed) {
      scene.animate_scalar(node.node_id, prop_of(MotionChannel::PressScale), ValueKind::Scale,
                           *value, kPressShow, 0.0f);
    } else {
      scene.animate_scalar(node.node_id, prop_of(MotionChannel::PressScale), ValueKind::Scale, 1.0f,
                           kPressFade, kPressValueBounce);
    }
  }
  return changed;
}

// The element a hovered menu or list item's focus falls on: from the
// target up, the first element that takes focus, when the kit marked it
// as an item and it can take focus now.
std::optional<std::uint32_t> hover_focus_target(const HitCx& hit, std::uint32_t target) {
  const std::vector<RetainedNode>& nodes = hit.tree.nodes;
  for (std::optional<std::uint32_t> at = target; at; at = nodes[*at].parent) {
    if (!is_focusable(nodes, *at)) continue;
    const Behaviour* b = behaviour_of(nodes[*at]);
    if (b == nullptr || !b->marker_value || !can_focus(nodes, *at, hit.modal.mask))
      return std::nullopt;
    return at;
  }
  return std::nullopt;
}

// The pointer moving onto a menu or list item focuses it with its ring,
// unless a field holds focus for typing; moving off onto anything else
// takes the ring a hover gave away again.
void hover_focus(const HitCx& hit, const FocusRecord& focus, std::vector<QueuedInput>& queue,
                 std::optional<std::uint32_t> target) {
  const std::vector<RetainedNode>& nodes = hit.tree.nodes;
  const std::optional<std::uint32_t> item =
      target ? hover_focus_target(hit, *target) : std::nullopt;
  if (!item) {
    if (focus.focused_key && focus.ring != 0)
      queue_input_event(queue, input::HoverFocus{std::nullopt});
    return;
  }
  const std::string_view path = nodes[*item].path;
  if (focus.focused_key == path && focus.ring != 0) return;
  // Only over an item: the lookup reads the tree's tables or walks its nodes.
  const std::optional<std::uint32_t> focused = focused_element(hit.tree, focus);
  if (focused && is_text_field(nodes[*focused])) return;
  queue_input_event(queue, input::HoverFocus{std::string(path)});
}

// Ids of nodes that left the tree no longer head anywhere.
void forget_departed(const HitCx& hit, std::vector<std::uint64_t>& shown) {
  std::erase_if(shown, [&](std::uint64_t id) { return !node_index_of(hit.tree, id); });
}

}  // namespace

std::vector<std::string> hover_chain_at(const HoverReads& cx) {
  std::vector<std::string> chain;
  if (const PressRecord* press = held_press(cx.state)) {
    for (const std::string& path : cx.state.hovered_paths) {
      const std::optional<std::uint32_t> index = find_node_by_path(cx.hit, path);
      if (index && path_within(press->path, path) && reachable(cx.hit, *index))
        chain.push_back(path);
    }
  }
  if (!cx.state.position) return chain;
  const Point p = *cx.state.position;
  for (const PointerRegion& entry : cx.hit.paint.regions.pointer_regions) {
    if (!region_holds(cx.hit, entry.node_id, entry.rect, p)) continue;
    const std::uint32_t index = *node_index_of(cx.hit.tree, entry.node_id);
    const RetainedNode& node = cx.hit.tree.nodes[index];
    if (!node.handler_slots().on_hover_change || !reachable(cx.hit, index)) continue;
    if (std::ranges::find(chain, node.path) == chain.end()) chain.emplace_back(node.path);
  }
  return chain;
}

bool layout_motion_live(const HitCx& cx) {
  return cx.motion.scene.store().any_moving(kLayoutProps);
}

bool element_moving(const HitCx& cx, std::uint32_t index) {
  const MotionStore& store = cx.motion.scene.store();
  for (std::optional<std::uint32_t> at = index; at; at = cx.tree.nodes[*at].parent) {
    const std::uint64_t id = cx.tree.nodes[*at].node_id;
    if (std::ranges::any_of(kLayoutProps, [&](PropId p) { return store.is_moving(id, p); }))
      return true;
  }
  return false;
}

void note_pointer_motion(PointerState& state, const HitCx& hit) {
  if (state.hover_freeze == HoverFreeze::Following) return;
  state.hover_freeze = layout_motion_live(hit) ? HoverFreeze::Following : HoverFreeze::Settled;
}

bool hover_motion_pending(const HoverReads& cx, std::optional<std::uint32_t> target,
                          const std::vector<std::string>& chain) {
  if (!cx.state.position || held_press(cx.state) != nullptr ||
      cx.state.hover_freeze == HoverFreeze::Following || !layout_motion_live(cx.hit))
    return false;
  const std::vector<RetainedNode>& nodes = cx.hit.tree.nodes;
  if (target && nodes[*target].path != cx.state.hovered_path && element_moving(cx.hit, *target))
    return true;
  if (cx.state.hovered_path && path_moving(cx.hit, *cx.state.hovered_path)) return true;
  const auto moving = [&](const std::string& path) { return path_moving(cx.hit, path); };
  if (std::ranges::any_of(chain, moving)) return true;
  return std::ranges::any_of(cx.state.hovered_paths, [&](const std::string& path) {
    return std::ranges::find(chain, path) == chain.end() && moving(path);
  });
}

void hover_target_update(const HoverCx& cx) {
  if (cx.state.hover_freeze == HoverFreeze::Following && !layout_motion_live(cx.hit))
    cx.state.hover_freeze = HoverFreeze::Settled;
  std::optional<std::uint32_t> target;
  if (cx.state.position) target = pointer_target_at(cx.hit, *cx.state.position);
  const HoverReads reads{cx.state, cx.hit, cx.focus};
  std::vector<std::string> chain = hover_chain_at(reads);
  const bool moving = hover_motion_pending(reads, target, chain);
  if (cx.state.hover_freeze != HoverFreeze::Following)
    cx.state.hover_freeze = moving ? HoverFreeze::Waiting : HoverFreeze::Settled;
  hover_chain_apply(hover_chain_records_of(cx), moving ? kept_chain(reads) : std::move(chain));
  if (moving) {
    // The hover stays on its element while that can still take it.
    if (!cx.state.hovered_path) return;
    target = element_hittable_by_key(cx.hit, *cx.state.hovered_path);
  }
  // Compared in place: a pointer move that stays on its element copies no
  // path.
  const NodePath* path = target ? &cx.hit.tree.nodes[*target].path : nullptr;
  if (path ? cx.state.hovered_path == *path : !cx.state.hovered_path) return;
  cx.state.hovered_path = path ? std::optional<std::string>(*path) : std::nullopt;
  if (path) queue_input_event(cx.queue, input::Hover{std::string(*path)});
  hover_focus(cx.hit, cx.focus, cx.queue, target);
}

bool hover_styling_stale(const HoverReads& cx) {
  const std::vector<std::uint32_t> candidates = candidate_indices(cx);
  const std::vector<std::uint64_t> hovered = collect_hover_entries(
      cx, candidates, hover_group_among(cx, candidates), shown_focus(cx.hit.tree, cx.focus));
  const std::vector<std::uint64_t>& shown = cx.state.hover_shown;
  return hovered.size() != shown.size() || !std::ranges::all_of(hovered, [&](std::uint64_t id) {
           return std::ranges::find(shown, id) != shown.end();
         });
}

bool update_hover(const HoverReads& cx, Scene& scene) {
  cx.state.hover_styling_due = false;
  forget_departed(cx.hit, cx.state.hover_shown);
  forget_departed(cx.hit, cx.state.press_shown);
  forget_departed(cx.hit, cx.state.press_value_shown);
  // The other nodes show no pointer state; the tree's summary lists these
  // once a tree change, so a frame looks at no other node.
  std::vector<std::uint32_t> walked;
  const RetainedTree& tree = cx.hit.tree;
  const std::span<const std::uint32_t> styled =
      summary_nodes(tree.summary, tree.summary.pointer_styled,
                    std::span<const RetainedNode>(tree.nodes), takes_pointer_styling, walked);
  const HoverGroup group = hover_group_among(cx, styled);
  const ShownFocus focus = shown_focus(tree, cx.focus);
  const StillNodes still(cx, group, focus);
  bool changed = false;
  for (const std::uint32_t i : styled)
    if (!still.holds(i) && style_node(cx, scene, i, group, focus)) changed = true;
  cx.state.hover_candidates = hover_candidates_of(cx.hit, styled, focus);
  return changed;
}

}  // namespace tarn
