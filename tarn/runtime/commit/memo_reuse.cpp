#include "tarn/runtime/commit/memo_reuse.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "base/fatal.h"
#include "tarn-layout/store.h"
#include "tarn/runtime/commit/flatten_cx.h"
#include "tarn/runtime/commit/memo_runs.h"
#include "tarn/runtime/commit/paths.h"
#include "tarn/runtime/commit/remount.h"
#include "tarn/runtime/key_index/key_paths.h"
#include "tarn/runtime/tree/retained_node.h"

#include "tarn/el/side_record.h"

namespace tarn {
namespace {

// Bits 0, 4, 8 and 10 of the flag word may differ: bit 0 rises from the
// children, bit 10 is the no-reuse bit tested before any comparison.
constexpr std::uint16_t kComparedFlags = 0xfaee;

template <class T>
bool both_absent(const std::optional<base::Rc<T>>& a, const std::optional<base::Rc<T>>& b) {
  return !a && !b;
}

// Both absent, or the same shared record.
template <class T>
bool same_record(const std::optional<base::Rc<T>>& a, const std::optional<base::Rc<T>>& b) {
  if (!a || !b) return both_absent(a, b);
  return base::Rc<T>::ptr_eq(*a, *b);
}

// Both absent, the same shared record, or equal contents under `eq`.
template <class T, class Eq>
bool same_or_equal(const std::optional<base::Rc<T>>& a, const std::optional<base::Rc<T>>& b,
                   Eq eq) {
  if (!a || !b) return both_absent(a, b);
  return base::Rc<T>::ptr_eq(*a, *b) || eq(**a, **b);
}

bool transition_pairs_equal(const TransitionPair& a, const TransitionPair& b) {
  return a.first == b.first && a.second == b.second;
}

bool edge_records_equal(const EdgeRecord& a, const EdgeRecord& b) {
  return a.flag == b.flag && a.values == b.values;
}

bool hover_styles_equal(const HoverStyle& a, const HoverStyle& b) {
  return a.hover_strength == b.hover_strength && a.press_strength == b.press_strength &&
         a.press_color == b.press_color && a.group_marker == b.group_marker &&
         same_or_equal(a.group, b.group, std::equal_to<std::string>{});
}

bool images_equal(const std::optional<LiveImage>& a, const std::optional<LiveImage>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  return LiveImage::ptr_eq(*a, *b);
}

bool visuals_equal(const ElVisual& a, const ElVisual& b) {
  return a.tint == b.tint && a.gradient == b.gradient &&
         same_or_equal(a.stop_gradient, b.stop_gradient, std::equal_to<StopGradientFill>{}) &&
         a.dashes == b.dashes && a.effect == b.effect && a.color_pair == b.color_pair &&
         a.state_opacity == b.state_opacity && a.transform_origin == b.transform_origin &&
         a.press_wash == b.press_wash && a.stuck_shade == b.stuck_shade &&
         a.opacity_group == b.opacity_group &&
         same_or_equal(a.shape, b.shape, std::equal_to<Shape>{}) && same_record(a.grid, b.grid) &&
         same_or_equal(a.transition_pair, b.transition_pair, transition_pairs_equal) &&
         same_or_equal(a.root_transition_pair, b.root_transition_pair, transition_pairs_equal) &&
         edge_records_equal(a.edge_record, b.edge_record) &&
         edge_records_equal(a.edge_widths, b.edge_widths) && a.scale == b.scale &&
         a.tint_set == b.tint_set && a.border_snap == b.border_snap &&
         same_or_equal(a.hover_style, b.hover_style, hover_styles_equal) &&
         a.hover_tracking == b.hover_tracking && a.clip_content == b.clip_content &&
         a.clip_radius == b.clip_radius && a.clip_radii == b.clip_radii &&
         a.soft_clip == b.soft_clip && a.cutout == b.cutout && a.cache_layer == b.cache_layer &&
         a.z == b.z && a.shadows == b.shadows && a.outline == b.outline &&
         a.backdrop_blur == b.backdrop_blur && images_equal(a.image, b.image) &&
         a.image_fitting == b.image_fitting && a.shape_size == b.shape_size &&
         a.shape_fit == b.shape_fit && a.icon == b.icon && a.icon_rotation == b.icon_rotation &&
         a.icon_mirror == b.icon_mirror && a.icon_single_color == b.icon_single_color;
}

bool decors_equal(const Decor& a, const Decor& b) {
  return a.border_color == b.border_color && a.fill_color == b.fill_color &&
         a.color_c == b.color_c && a.hover_fill == b.hover_fill && a.press_fill == b.press_fill &&
         a.corner_radii == b.corner_radii && a.border_width == b.border_width;
}

// An absent record counts as the default one.
template <class T, class Eq>
bool equal_with_default(const std::optional<base::Rc<T>>& a, const std::optional<base::Rc<T>>& b,
                        Eq eq) {
  if (a && b && base::Rc<T>::ptr_eq(*a, *b)) return true;
  const T fallback{};
  return eq(a ? **a : fallback, b ? **b : fallback);
}

bool visual_block_equal(const El& a, const El& b) {
  return a.layout_aux[0] == b.layout_aux[0] && a.layout_aux[1] == b.layout_aux[1] &&
         a.corner_radius == b.corner_radius && a.aux_factor == b.aux_factor &&
         equal_with_default(a.decor, b.decor, decors_equal) &&
         equal_with_default(a.visual, b.visual, visuals_equal) &&
         equal_with_default(a.extras, b.extras, std::equal_to<Extras>{});
}

bool near_end_equal(const std::optional<NearEndGroup>& a, const std::optional<NearEndGroup>& b) {
  if (!a || !b) return !a && !b;
  return same_record(a->key, b->key) && a->threshold == b->threshold &&
         SharedStateFn<bool(bool)>::ptr_eq(a->handler, b->handler);
}

bool live_rects_equal(const std::optional<LiveRect>& a, const std::optional<LiveRect>& b) {
  if (!a || !b) return !a && !b;
  return LiveRect::ptr_eq(*a, *b);
}

// The dismiss slot, whose empty mode is tag 2, must be empty in both: a
// record with a dismiss handler equals only itself.
bool handlers_equal(const Handlers& a, const Handlers& b) {
  return a.dismiss_mode == DismissMode::Empty && b.dismiss_mode == DismissMode::Empty &&
         same_record(a.dismiss, b.dismiss) && same_record(a.on_window_focus, b.on_window_focus) &&
         same_record(a.on_press, b.on_press) && same_record(a.on_double_press, b.on_double_press) &&
         same_record(a.on_secondary_press, b.on_secondary_press) &&
         same_record(a.on_middle_press, b.on_middle_press) && same_record(a.on_hover, b.on_hover) &&
         same_record(a.on_hover_change, b.on_hover_change) &&
         same_record(a.on_pointer_move_local, b.on_pointer_move_local) &&
         same_record(a.on_drag, b.on_drag) && same_record(a.on_drag_start, b.on_drag_start) &&
         same_record(a.on_drag_end, b.on_drag_end) && same_record(a.on_layout_tx, b.on_layout_tx) &&
         same_record(a.on_screen_layout_tx, b.on_screen_layout_tx) &&
         same_record(a.on_drawn_layout_tx, b.on_drawn_layout_tx) &&
         same_record(a.on_visible, b.on_visible) &&
         same_record(a.on_selection_change, b.on_selection_change) &&
         same_record(a.on_scroll_end, b.on_scroll_end) && near_end_equal(a.near_end, b.near_end) &&
         same_record(a.on_visible_range, b.on_visible_range) &&
         live_rects_equal(a.live_rect, b.live_rect) &&
         same_record(a.on_scroll_metrics, b.on_scroll_metrics) &&
         a.hover_delays[0] == b.hover_delays[0] && a.hover_delays[1] == b.hover_delays[1] &&
         a.touch_drag == b.touch_drag;
}

bool loops_equal(const std::optional<LoopSpec>& a, const std::optional<LoopSpec>& b) {
  if (!a || !b) return !a && !b;
  return a->shape == b->shape && a->period == b->period && a->delay == b->delay;
}

// Live bindings and edit fields never reach here (see semantics_equal). The
// behaviour and the memo link compare by identity only.
bool semantics_values_equal(const Semantics& a, const Semantics& b) {
  return a.label == b.label && value_record_eq(a.a11y_value, b.a11y_value) &&
         a.disabled == b.disabled && a.toggled == b.toggled && a.custom_role == b.custom_role &&
         same_record(a.behaviour, b.behaviour) && same_record(a.memo, b.memo) &&
         a.aux_scale == b.aux_scale && a.transition == b.transition &&
         a.state_tracks == b.state_tracks && loops_equal(a.loop, b.loop) &&
         a.decorative == b.decorative && a.presence == b.presence && a.expanded == b.expanded &&
         a.scroll_target == b.scroll_target && semantic_box_eq(a, b);
}

bool blocks_reuse(const std::optional<base::Rc<Semantics>>& s) {
  return s && (!(*s)->live_bindings.empty() || (*s)->edit_field);
}

// An element with live channel bindings or an editor is never reused.
bool semantics_equal(const std::optional<base::Rc<Semantics>>& element,
                     const std::optional<base::Rc<Semantics>>& snapshot) {
  if (blocks_reuse(element) || blocks_reuse(snapshot)) return false;
  return equal_with_default(element, snapshot, semantics_values_equal);
}

bool strict_slot_matches(const El& element, const MemoRecord& record) {
  return element.children_list.empty() && element.memo &&
         (*element.memo)->memo_id == record.memo_id;
}

}  // namespace

bool memo_reuse_compare(const El& element, const MemoRecord& record, bool strict) {
  const El& snapshot = record.snapshot;
  if (strict && !strict_slot_matches(element, record)) return false;
  if (((element.flags ^ snapshot.flags) & kComparedFlags) != 0) return false;
  if (element.role_byte != snapshot.role_byte || element.aux_byte != snapshot.aux_byte)
    return false;
  if (!packed_style_eq(element.style, snapshot.style)) return false;
  if (!visual_block_equal(element, snapshot)) return false;
  if (!same_record(element.text, snapshot.text)) return false;
  if (!same_or_equal(element.handlers, snapshot.handlers, handlers_equal)) return false;
  if (element.aux_scale != snapshot.aux_scale) return false;
  return semantics_equal(element.semantics, snapshot.semantics);
}

namespace {

using commit::FlattenCx;
using commit::MemoEntry;

// What a node carried over must not keep from last frame: its layout boxes
// are written again by this commit's layout, and its shaped text is made
// again for paint.
void reset_carried(RetainedNode& n) {
  n.laid_rect = {};
  n.local_pos = {};
  n.size = {};
  n.insets = {};
  n.shaped_text.reset();
}

// Hangs the run's first node under the current parent and the others under
// their moved parents; the first node takes the element's stale-row bit.
void fix_carried(RetainedNode& n, std::size_t i, std::uint64_t old_start, std::size_t new_start,
                 std::optional<std::uint32_t> parent, const El& element) {
  if (i == 0) {
    n.parent = parent;
  } else if (n.parent) {
    if (*n.parent < old_start || *n.parent - old_start >= i)
      base::fatal("memo run: a parent outside the run");
    n.parent = static_cast<std::uint32_t>(new_start + (*n.parent - old_start));
  }
  reset_carried(n);
  n.flag_4 = i == 0 && (element.flags & El::kStaleRow) != 0 ? 1 : 0;
}

// The entry's run, when it lies inside the previous list and still starts
// and ends at the nodes it was recorded with.
std::optional<std::span<RetainedNode>> recorded_run(const MemoEntry& entry, const FlattenCx& cx) {
  const ReuseRange& r = entry.range;
  const std::size_t limit = std::min(cx.old_nodes.size(), cx.old_limit);
  if (r.count == 0 || r.first > limit || r.count > limit - r.first) return std::nullopt;
  std::span<RetainedNode> run = cx.old_nodes.subspan(r.first, r.count);
  const RetainedNode& first = run.front();
  if (first.taken != 0 || first.path.empty() || first.node_id != r.first_id) return std::nullopt;
  if (run.back().node_id != r.last_id) return std::nullopt;
  return run;
}

std::optional<std::span<RetainedNode>> reusable_run(const El& element,
                                                    const commit::MemoInputs& inputs,
                                                    const LayoutStore& store, const FlattenCx& cx) {
  if ((element.flags & El::kMemoAtChildren) != 0 || !element.memo) return std::nullopt;
  const MemoRecord& record = **element.memo;
  if (record.valid == 0 || cx.memo_map.entries.empty()) return std::nullopt;
  const auto found = cx.memo_map.entries.find(record.memo_id);
  if (found == cx.memo_map.entries.end()) return std::nullopt;
  const std::optional<std::span<RetainedNode>> run = recorded_run(found->second, cx);
  if (!run || found->second.inputs != inputs) return std::nullopt;
  if (element.key_text != run->front().key) return std::nullopt;
  if (!memo_reuse_compare(element, record, true)) return std::nullopt;
  if (!run_slots_free(*run, store) || !run_aspects_current(*run)) return std::nullopt;
  return run;
}

// The run under its own paths: moved while the pass may consume the
// previous list, else copied; each node keeps its layout slot.
bool carry_in_place(std::span<RetainedNode> run, std::uint64_t old_start,
                    std::optional<std::uint32_t> parent, const El& element, LayoutStore& store,
                    std::vector<RetainedNode>& list, const FlattenCx& cx) {
  const std::size_t n0 = list.size();
  for (std::size_t i = 0; i < run.size(); ++i) {
    store.keep_node(run[i].layout_index, static_cast<std::uint32_t>(n0 + i));
    RetainedNode node = cx.reuse_enabled ? std::exchange(run[i], commit::placeholder_of(run[i]))
                                         : RetainedNode(run[i]);
    fix_carried(node, i, old_start, n0, parent, element);
    list.push_back(std::move(node));
  }
  return cx.reuse_enabled;
}

// The new paths of a run whose element moved: the first node's own, then
// each later node's old path with the first node's old path replaced.
std::vector<std::string> moved_paths(std::span<const RetainedNode> run,
                                     std::string_view parent_path, const El& element,
                                     std::size_t child_index) {
  std::vector<std::string> paths;
  paths.reserve(run.size());
  paths.push_back(commit::concat_path(parent_path, element.key_text, child_index));
  const std::string_view old_first = run.front().path;
  for (std::size_t i = 1; i < run.size(); ++i) {
    const std::string_view old = run[i].path;
    if (old.size() < old_first.size()) base::fatal("memo run: a path shorter than its root's");
    paths.push_back(paths.front() + std::string(old.substr(old_first.size())));
  }
  return paths;
}

// The run copied under new paths: each takes the id its path already had
// or a new one. Abandoned, with nothing appended, when one of those ids is
// already laid out by this commit.
bool carry_to_new_paths(std::span<const RetainedNode> run, std::uint64_t old_start,
                        std::optional<std::uint32_t> parent, const El& element,
                        std::size_t child_index, LayoutStore& store,
                        std::vector<RetainedNode>& list, FlattenCx& cx) {
  std::vector<std::string> paths = moved_paths(run, cx.path, element, child_index);
  for (const std::string& p : paths) {
    const auto known = cx.ids.id_by_path.find(p);
    if (known != cx.ids.id_by_path.end() && layout_slot_claimed(store, known->second)) return false;
  }
  const std::size_t n0 = list.size();
  std::vector<RekeyEntry> rekey;
  rekey.reserve(run.size());
  for (std::size_t i = 0; i < run.size(); ++i) {
    const auto [at, fresh] = cx.ids.id_by_path.try_emplace(paths[i], cx.ids.next_id);
    if (fresh) ++cx.ids.next_id;
    rekey.push_back({run[i].node_id, at->second, run[i].layout_index});
  }
  store.rekey_run(rekey, static_cast<std::uint32_t>(n0));
  for (std::size_t i = 0; i < run.size(); ++i) {
    RetainedNode node(run[i]);
    node.path = std::move(paths[i]);
    node.node_id = rekey[i].new_key;
    fix_carried(node, i, old_start, n0, parent, element);
    list.push_back(std::move(node));
  }
  return true;
}

}  // namespace

std::optional<std::uint32_t> memo_reuse_element(const El& element,
                                                std::optional<std::uint32_t> parent,
                                                std::size_t child_index,
                                                const commit::MemoInputs& inputs,
                                                LayoutStore& store, std::vector<RetainedNode>& list,
                                                FlattenCx& cx) {
  const std::optional<std::span<RetainedNode>> run = reusable_run(element, inputs, store, cx);
  if (!run) return std::nullopt;
  const std::uint64_t old_start = cx.memo_map.entries.at((*element.memo)->memo_id).range.first;
  const std::size_t n0 = list.size();
  const bool same_path =
      old_path_continues(run->front().path, cx.path, element.key_text, child_index);
  bool moved = false;
  if (same_path) {
    moved = carry_in_place(*run, old_start, parent, element, store, list, cx);
    cx.cursor = old_start + run->size();
  } else if (!carry_to_new_paths(*run, old_start, parent, element, child_index, store, list, cx)) {
    return std::nullopt;
  }
  cx.memo_runs.push_back({(*element.memo)->memo_id, n0, run->size(), inputs});
  cx.moved_runs.push_back({n0, old_start, run->size(),
                           same_path ? std::uint8_t{1} : std::uint8_t{0},
                           moved ? std::uint8_t{1} : std::uint8_t{0}});
  return list[n0].layout_index;
}

bool old_path_continues(std::string_view old_path, std::string_view parent_path,
                        const std::optional<std::string>& key, std::size_t child_index) {
  std::string_view rest = old_path;
  if (!parent_path.empty()) {
    if (rest.size() <= parent_path.size() || !rest.starts_with(parent_path) ||
        rest[parent_path.size()] != '/')
      return false;
    rest.remove_prefix(parent_path.size() + 1);
  }
  if (key) return rest == escaped_key(*key);
  if (!rest.starts_with('#')) return false;
  rest.remove_prefix(1);
  if (rest.starts_with('+')) rest.remove_prefix(1);
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  return ec == std::errc{} && end == rest.data() + rest.size() && value == child_index;
}

bool run_slots_free(std::span<const RetainedNode> run, const LayoutStore& store) {
  return std::all_of(run.begin(), run.end(), [&](const RetainedNode& n) {
    if (n.taken != 0 || n.path.empty()) return false;
    const auto found = store.key_map.find(n.node_id);
    if (found == store.key_map.end() || found->second != n.layout_index) return false;
    if (n.layout_index >= store.nodes.size() || n.layout_index >= store.slot_owner.size())
      return false;
    return store.slot_owner[n.layout_index] == LayoutStore::kUnclaimed &&
           !store.nodes[n.layout_index].dirty();
  });
}

// The element model carries no image whose pixel size could be read again,
// so a node laid out to an aspect hint never counts as current: its run is
// flattened again and takes the hint from the element.
bool run_aspects_current(std::span<const RetainedNode> run) {
  return std::none_of(run.begin(), run.end(), [](const RetainedNode& n) {
    return n.semantic_record && (*n.semantic_record)->alternate &&
           (*n.semantic_record)->alternate->aspect_hint > 0.0f;
  });
}

bool layout_slot_claimed(const LayoutStore& store, std::uint64_t id) {
  const auto found = store.key_map.find(id);
  if (found == store.key_map.end()) return false;
  return found->second >= store.slot_owner.size() ||
         store.slot_owner[found->second] != LayoutStore::kUnclaimed;
}

void memo_reuse_children(std::span<RetainedNode> old_nodes, std::vector<RetainedNode>& new_nodes,
                         std::span<const ReuseRecord> runs,
                         std::span<const commit::ReusePair> path_pairs) {
  for (const commit::ReusePair& p : path_pairs) {
    if (p.old_index >= old_nodes.size() || p.new_index >= new_nodes.size())
      base::fatal("reuse pair out of range");
    old_nodes[p.old_index].path = std::move(new_nodes[p.new_index].path);
  }
  for (const ReuseRecord& r : runs) {
    if (r.moved == 0) continue;
    if (r.old_start > old_nodes.size() || r.count > old_nodes.size() - r.old_start ||
        r.new_start > new_nodes.size() || r.count > new_nodes.size() - r.new_start)
      base::fatal("moved run out of range");
    for (std::uint64_t i = 0; i < r.count; ++i) {
      RetainedNode& placeholder = old_nodes[r.old_start + i];
      RetainedNode& node = new_nodes[r.new_start + i];
      node.parent = placeholder.parent;
      node.laid_rect = placeholder.laid_rect;
      node.local_pos = placeholder.local_pos;
      node.size = placeholder.size;
      node.insets = placeholder.insets;
      node.shaped_text.reset();
      std::swap(placeholder, node);
    }
  }
}

}  // namespace tarn
