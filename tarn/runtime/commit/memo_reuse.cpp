#include "tarn/runtime/commit/memo_reuse.h"

#include <cstdint>
#include <functional>
#include <string>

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
         a.press_color == b.press_color &&
         same_or_equal(a.group, b.group, std::equal_to<std::string>{});
}

bool visuals_equal(const ElVisual& a, const ElVisual& b) {
  return a.tint == b.tint && a.gradient == b.gradient &&
         same_or_equal(a.shape, b.shape, std::equal_to<Shape>{}) &&
         same_or_equal(a.transition_pair, b.transition_pair, transition_pairs_equal) &&
         same_or_equal(a.root_transition_pair, b.root_transition_pair, transition_pairs_equal) &&
         edge_records_equal(a.edge_record, b.edge_record) &&
         edge_records_equal(a.edge_widths, b.edge_widths) && a.scale == b.scale &&
         a.tint_set == b.tint_set && a.border_snap == b.border_snap &&
         same_or_equal(a.hover_style, b.hover_style, hover_styles_equal) &&
         a.hover_tracking == b.hover_tracking;
}

bool decors_equal(const Decor& a, const Decor& b) {
  return a.border_color == b.border_color && a.fill_color == b.fill_color &&
         a.color_c == b.color_c && a.corner_radii == b.corner_radii &&
         a.border_width == b.border_width;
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
         equal_with_default(a.visual, b.visual, visuals_equal);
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

// Live bindings and edit fields never reach here (see semantics_equal). The
// behaviour and the deferred children compare by identity only.
bool semantics_values_equal(const Semantics& a, const Semantics& b) {
  return a.label == b.label && value_record_eq(a.a11y_value, b.a11y_value) &&
         a.disabled == b.disabled && a.toggled == b.toggled && a.custom_role == b.custom_role &&
         same_record(a.behaviour, b.behaviour) && same_record(a.deferred, b.deferred) &&
         a.aux_scale == b.aux_scale && semantic_box_eq(a, b);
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

}  // namespace tarn
