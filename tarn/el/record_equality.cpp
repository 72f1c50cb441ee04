/*
 * Decides whether two side records of elements say the same thing, so that a caller can tell an
 * unchanged record from a changed one. The functions at the end take raw pointers, null for an
 * absent record, and pass the pair to a field by field compare once the addresses differ. The
 * match mode is handed down through the nested records: identity asks for the same closure,
 * content for the same slots filled. Absent decoration, visual, extras and semantics records count
 * as default ones, while absent text and handler records equal only absent ones. A field added to
 * a record has to be added to its compare here, or a change in it goes unnoticed.
 */
#include "tarn/el/record_equality.h"

#include <functional>
#include <string>

#include "tarn/el/el.h"
#include "tarn/el/side_record.h"
#include "tarn/states/cursor_request.h"

namespace tarn {
namespace {

// A record as a slot holds it, or as a caller handed it over: null when
// absent. Records are equal to themselves by address, as their shared box.
template <class T>
const T* record_of(const T* record) {
  // A raw pointer already has the form the compares need; this overload lets them take pointers
  // and slots alike.
  return record;
}
template <class S>
auto record_of(const S& slot) {
  // An empty slot becomes null, so the compares below need a single test for absence.
  return base::get_or_null(slot);
}

// Both absent, or the same shared record.
template <class S>
bool same_record(const S& a, const S& b) {
  return record_of(a) == record_of(b);
}

// Both absent, the same shared record, or equal contents under `eq`.
template <class S, class Eq>
bool same_or_equal(const S& a, const S& b, Eq eq) {
  const auto* x = record_of(a);
  const auto* y = record_of(b);
  // Equal pointers cover both the same record and two absent ones. If just one is null the result
  // is false, and `eq` is called with two real records only.
  return x == y || (x != nullptr && y != nullptr && eq(*x, *y));
}

// An absent record counts as the default one, made once.
template <class T, class Eq>
bool equal_with_default(const T* a, const T* b, Eq eq) {
  if (a == b) return true;
  // The static is made at the first call that gets this far, one per pair of record type and
  // compare. Null against a record whose fields all hold their defaults is therefore equal, and
  // setting a field back to its default leaves no difference behind.
  static const T fallback{};
  return eq(a != nullptr ? *a : fallback, b != nullptr ? *b : fallback);
}

// A closure slot: the same closure, or under content matching the same
// slot filled.
template <class S>
bool slots_equal(const S& a, const S& b, RecordMatch match) {
  // Closures cannot be compared by what they do. Two builds that each make their own wheel handler
  // match under content and differ under identity; a filled slot against an empty one differs
  // under both.
  if (match == RecordMatch::Content) return static_cast<bool>(a) == static_cast<bool>(b);
  return same_record(a, b);
}

bool transition_pairs_equal(const TransitionPair& a, const TransitionPair& b) {
  // Transition pairs are boxed anew on each modifier call, so comparing the specs keeps a rebuilt
  // element equal to the last one.
  return a.first == b.first && a.second == b.second;
}

bool edge_records_equal(const EdgeRecord& a, const EdgeRecord& b) {
  return a.flag == b.flag && a.values == b.values;
}

bool hover_styles_equal(const HoverStyle& a, const HoverStyle& b) {
  // The group name is compared as text, so two separate boxes holding the same name match.
  return a.hover_strength == b.hover_strength && a.press_strength == b.press_strength &&
         a.press_color == b.press_color && a.group_marker == b.group_marker &&
         same_or_equal(a.group, b.group, std::equal_to<std::string>{});
}

bool images_equal(const std::optional<LiveImage>& a, const std::optional<LiveImage>& b) {
  // If either is missing, they are equal only when both are. Otherwise the same live image is
  // required, not one with the same pixels.
  if (!a || !b) return a.has_value() == b.has_value();
  return LiveImage::ptr_eq(*a, *b);
}

bool visuals_equal(const ElVisual& a, const ElVisual& b) {
  // Boxed parts such as the shape and the transition pairs are compared by contents, but the text
  // grid by its box alone. The icon is compared as El::icon stored it, by address. Dashes, shadows
  // and the other plain fields use their own equality.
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
         a.image_fitting == b.image_fitting && a.video == b.video && a.shape_size == b.shape_size &&
         a.shape_fit == b.shape_fit && a.icon == b.icon && a.icon_rotation == b.icon_rotation &&
         a.icon_mirror == b.icon_mirror && a.icon_single_color == b.icon_single_color;
}

bool decors_equal(const Decor& a, const Decor& b) {
  // Reached only for two different addresses, one of which may be the shared default.
  return a.border_color == b.border_color && a.fill_color == b.fill_color &&
         a.color_c == b.color_c && a.hover_fill == b.hover_fill && a.press_fill == b.press_fill &&
         a.corner_radii == b.corner_radii && a.border_width == b.border_width;
}

// Spans and the case map compare by identity only: a text carrying either
// is new whenever its record is.
bool text_contents_equal(const TextSpec& a, const TextSpec& b) {
  // Two separate records with the text "Save" and no runs can be equal; give each the same single
  // run and they are not. The layout key and its valid bit count as well, so a record with a valid
  // key differs from one whose key was cleared.
  return a.key_valid == b.key_valid && a.key_scale == b.key_scale && a.layout_key == b.layout_key &&
         a.style == b.style && a.italic == b.italic && a.text == b.text && a.runs.empty() &&
         b.runs.empty() && a.color == b.color && a.aux_limit == b.aux_limit &&
         a.line_height == b.line_height && a.color_set == b.color_set && a.align == b.align &&
         a.wrap == b.wrap && a.layout_option == b.layout_option && a.line_option == b.line_option &&
         a.single_line == b.single_line && a.line_limit == b.line_limit &&
         a.truncate_at == b.truncate_at && a.truncate_fade == b.truncate_fade && !a.case_map &&
         !b.case_map && same_record(a.extras, b.extras) && a.direction == b.direction &&
         a.rtl == b.rtl && a.selectable == b.selectable && a.no_selection == b.no_selection &&
         a.secure == b.secure && a.code == b.code && a.paragraphs == b.paragraphs &&
         a.case_transform == b.case_transform;
}

bool live_rects_equal(const std::optional<LiveRect>& a, const std::optional<LiveRect>& b) {
  // One rect present and the other absent makes a difference; two present ones must be the same
  // live object.
  if (!a || !b) return !a && !b;
  return LiveRect::ptr_eq(*a, *b);
}

bool near_end_equal(const std::optional<NearEndGroup>& a, const std::optional<NearEndGroup>& b,
                    RecordMatch match) {
  if (!a || !b) return !a && !b;
  // Under content the key is compared as text, so a key boxed again in a new build still matches.
  // Under identity it must be the same box.
  const bool keys = match == RecordMatch::Content
                        ? same_or_equal(a->key, b->key, std::equal_to<std::string>{})
                        : same_record(a->key, b->key);
  // The threshold counts in both modes. The handler is compared under identity alone; for content,
  // a group on both sides is enough.
  return keys && a->threshold == b->threshold &&
         (match == RecordMatch::Content ||
          SharedStateFn<bool(bool)>::ptr_eq(a->handler, b->handler));
}

bool pointer_extras_equal(const std::optional<PointerExtras>& a,
                          const std::optional<PointerExtras>& b, RecordMatch match) {
  if (!a || !b) return !a && !b;
  // The button mask is plain data and must agree in both modes; the match mode decides only how
  // the closures are compared.
  return slots_equal(a->on_wheel, b->on_wheel, match) &&
         slots_equal(a->on_magnify, b->on_magnify, match) &&
         slots_equal(a->on_rotate, b->on_rotate, match) &&
         slots_equal(a->on_smart_magnify, b->on_smart_magnify, match) && a->buttons == b->buttons;
}

bool cursors_equal(const std::optional<CursorRequest>& a, const std::optional<CursorRequest>& b) {
  // An absent request differs from any present one, whatever cursor that one asks for.
  if (!a || !b) return !a && !b;
  return same_cursor(*a, *b);
}

bool drop_handlers_equal(const std::optional<DropHandlers>& a, const std::optional<DropHandlers>& b,
                         RecordMatch m) {
  // No default stands in here: an absent set of drop handlers differs from a present one with all
  // slots empty.
  if (!a || !b) return !a && !b;
  return slots_equal(a->on_drop_files, b->on_drop_files, m) &&
         slots_equal(a->drop_filter, b->drop_filter, m) &&
         slots_equal(a->on_drop_hover, b->on_drop_hover, m) &&
         slots_equal(a->on_drop_rejected, b->on_drop_rejected, m) &&
         slots_equal(a->on_drop_rejected_hover, b->on_drop_rejected_hover, m) &&
         slots_equal(a->on_drop_move, b->on_drop_move, m);
}

bool spellcheck_preferences_equal(const std::optional<SpellcheckPreference>& a,
                                  const std::optional<SpellcheckPreference>& b, RecordMatch m) {
  if (!a || !b) return !a && !b;
  using Toggle = base::OptRc<StateFn<void(bool, HandlerCx&)>>;
  // The toggle is wrapped in an optional box so that slots_equal can test it like the other slots.
  // Under content two present preferences thus need the same `on` value and agreement on having a
  // toggle, not the same toggle.
  return a->on == b->on && slots_equal(Toggle(a->toggle), Toggle(b->toggle), m);
}

// An absent record holds none of the slots.
bool rare_handlers_equal(const RareHandlers* a, const RareHandlers* b, RecordMatch m) {
  // With the default standing in, a handler record that gained an empty rare record still equals
  // one without it. The nested optionals keep their own stricter rule.
  return equal_with_default(a, b, [m](const RareHandlers& x, const RareHandlers& y) {
    return cursors_equal(x.cursor, y.cursor) &&
           pointer_extras_equal(x.pointer_extras, y.pointer_extras, m) &&
           near_end_equal(x.near_end, y.near_end, m) &&
           live_rects_equal(x.live_rect, y.live_rect) && slots_equal(x.on_copy, y.on_copy, m) &&
           drop_handlers_equal(x.drop, y.drop, m) &&
           spellcheck_preferences_equal(x.spellcheck_preference, y.spellcheck_preference, m) &&
           slots_equal(x.on_spellcheck_languages, y.on_spellcheck_languages, m);
  });
}

// Whether each closure slot of one record agrees with the other's under
// `same`, in the record's order.
template <class Same>
bool handler_slots_agree(const Handlers& a, const Handlers& b, Same same) {
  // The chain stops at the first slot that disagrees. `same` is called with slots of different
  // closure types, so it has to be generic. A slot missing from this list would let two records
  // that differ in it pass as equal.
  return same(a.on_window_focus, b.on_window_focus) && same(a.dismiss, b.dismiss) &&
         same(a.on_press, b.on_press) && same(a.on_double_press, b.on_double_press) &&
         same(a.on_secondary_press, b.on_secondary_press) &&
         same(a.on_middle_press, b.on_middle_press) && same(a.on_hover, b.on_hover) &&
         same(a.on_hover_change, b.on_hover_change) &&
         same(a.on_pointer_move_local, b.on_pointer_move_local) && same(a.on_drag, b.on_drag) &&
         same(a.on_drag_start, b.on_drag_start) && same(a.on_drag_end, b.on_drag_end) &&
         same(a.drag_out_source, b.drag_out_source) && same(a.on_layout_tx, b.on_layout_tx) &&
         same(a.on_screen_layout_tx, b.on_screen_layout_tx) &&
         same(a.on_drawn_layout_tx, b.on_drawn_layout_tx) && same(a.on_visible, b.on_visible) &&
         same(a.on_selection_change, b.on_selection_change) && same(a.on_key, b.on_key) &&
         same(a.on_scroll_end, b.on_scroll_end) && same(a.on_visible_range, b.on_visible_range) &&
         same(a.on_scroll_metrics, b.on_scroll_metrics);
}

// The slots under `m`: a test made once for the record, not once a slot.
bool handler_slots_equal(const Handlers& a, const Handlers& b, RecordMatch m) {
  // Each mode passes its own small test, so the choice is made before the walk and the slots need
  // no further look at `m`.
  if (m == RecordMatch::Content)
    return handler_slots_agree(
        a, b, [](const auto& x, const auto& y) { return x.has_value() == y.has_value(); });
  return handler_slots_agree(a, b, [](const auto& x, const auto& y) { return same_record(x, y); });
}

// The dismiss slot, whose empty mode is tag 2, must be empty in both: a
// record with a dismiss handler equals only itself. In the record's order,
// so a compare reads its lines once, front to back.
bool handlers_equal(const Handlers& a, const Handlers& b, RecordMatch m) {
  // The cheap plain fields are tested before the closures, and the nested rare record comes last.
  // Since a non-empty dismiss mode fails at once, a copy of such a record is unequal even under
  // content; the address test in same_or_equal is what lets it equal itself.
  return a.dismiss_mode == DismissMode::Empty && b.dismiss_mode == DismissMode::Empty &&
         a.touch_drag == b.touch_drag && a.press_on_down == b.press_on_down &&
         a.hover_delays[0] == b.hover_delays[0] && a.hover_delays[1] == b.hover_delays[1] &&
         a.drag_out_threshold == b.drag_out_threshold && a.press_value == b.press_value &&
         handler_slots_equal(a, b, m) && rare_handlers_equal(a.rare.get(), b.rare.get(), m);
}

bool behaviours_equal(const Behaviour& a, const Behaviour& b, RecordMatch m) {
  // Keys, rings, colours and flags are compared by value in both modes, closures under `m`.
  // semantics_values_equal calls this under content matching alone, because under identity it
  // compares the behaviour boxes by address.
  return slots_equal(a.keyboard_state_handler, b.keyboard_state_handler, m) &&
         a.behaviour_text == b.behaviour_text && slots_equal(a.on_step, b.on_step, m) &&
         slots_equal(a.on_key_up, b.on_key_up, m) && a.focus_ring_target == b.focus_ring_target &&
         a.focus_ring == b.focus_ring && a.focus_fill == b.focus_fill &&
         a.focusable == b.focusable && a.not_focusable == b.not_focusable &&
         a.focus_group == b.focus_group && a.selected == b.selected &&
         a.ring_within == b.ring_within && a.no_focus_ring == b.no_focus_ring &&
         a.focus_within_state == b.focus_within_state && a.ring_condition == b.ring_condition &&
         a.focus_return == b.focus_return && a.tab_index == b.tab_index &&
         a.focus_scope == b.focus_scope && a.focus_target == b.focus_target &&
         a.delegates_focus == b.delegates_focus && a.modal == b.modal &&
         a.default_action == b.default_action && a.follow_focus == b.follow_focus &&
         a.marker_value == b.marker_value;
}

bool loops_equal(const std::optional<LoopSpec>& a, const std::optional<LoopSpec>& b) {
  // Either loop missing means equal only if both are; otherwise shape, period and delay decide.
  if (!a || !b) return !a && !b;
  return a->shape == b->shape && a->period == b->period && a->delay == b->delay;
}

// Live bindings and edit fields never reach here (see
// semantics_records_equal). The memo link compares by identity only.
bool semantics_values_equal(const Semantics& a, const Semantics& b, RecordMatch m) {
  // Under identity the whole behaviour must be the same box. Two builds that each call
  // focusable(true) on an element make separate boxes with equal contents: they differ under
  // identity and match under content.
  const bool behaviours = m == RecordMatch::Content
                              ? same_or_equal(a.behaviour, b.behaviour,
                                              [m](const Behaviour& x, const Behaviour& y) {
                                                return behaviours_equal(x, y, m);
                                              })
                              : same_record(a.behaviour, b.behaviour);
  // The remaining fields are values compared in both modes, with two exceptions: the memo record
  // must be the same one, and semantic_box_eq has its own rule for the pair. A standing element
  // made anew by memo_element has a new memo record, so its semantics differ from the last one's.
  return a.label == b.label && value_record_eq(a.a11y_value, b.a11y_value) &&
         a.disabled == b.disabled && a.toggled == b.toggled && a.custom_role == b.custom_role &&
         a.list_marker == b.list_marker && behaviours && same_record(a.memo, b.memo) &&
         a.aux_scale == b.aux_scale && a.matched == b.matched &&
         a.flight_spring == b.flight_spring && a.landing_hold == b.landing_hold &&
         a.transition == b.transition && a.state_tracks == b.state_tracks &&
         loops_equal(a.loop, b.loop) && a.decorative == b.decorative && a.presence == b.presence &&
         a.expanded == b.expanded && a.scroll_target == b.scroll_target &&
         a.scroll_axes == b.scroll_axes && a.anchoring == b.anchoring &&
         a.heading_level == b.heading_level && a.live == b.live &&
         a.exposes_scroll_state == b.exposes_scroll_state && a.secure == b.secure &&
         semantic_box_eq(a, b);
}

bool blocks_equality(const Semantics* s) {
  // An absent record blocks nothing, nor does one with an empty binding list and no edit field.
  return s != nullptr && (!s->live_bindings.empty() || s->edit_field);
}

}  // namespace

bool decor_records_equal(const Decor* a, const Decor* b) {
  // Absent and all-default decorations draw from the same values, so a record made and then set
  // back does not count as a change.
  return equal_with_default(a, b, decors_equal);
}

bool visual_records_equal(const ElVisual* a, const ElVisual* b) {
  // The same rule as for decorations: a visual record with default fields equals a missing one.
  return equal_with_default(a, b, visuals_equal);
}

bool extras_records_equal(const Extras* a, const Extras* b) {
  // Extras have an equality of their own, so no field list is kept here.
  return equal_with_default(a, b, std::equal_to<Extras>{});
}

bool text_records_equal(const TextSpec* a, const TextSpec* b, RecordMatch match) {
  // Identity stops at the address, so two records with the same text differ. Content reads on into
  // the fields, and a missing text still differs from an empty one, as no default stands in.
  if (match == RecordMatch::Identity) return same_record(a, b);
  return same_or_equal(a, b, text_contents_equal);
}

bool handler_records_equal(const Handlers* a, const Handlers* b, RecordMatch match) {
  // An element with a handler record, even an empty one, differs from an element without. For two
  // records the mode decides whether the closures must be the same or merely present in the same
  // slots.
  return same_or_equal(
      a, b, [match](const Handlers& x, const Handlers& y) { return handlers_equal(x, y, match); });
}

bool semantics_records_equal(const Semantics* a, const Semantics* b, RecordMatch match) {
  // This test has to come before the address compare in equal_with_default: a record with live
  // bindings or an edit field is unequal even to itself, so sharing it cannot make it pass as
  // unchanged.
  if (blocks_equality(a) || blocks_equality(b)) return false;
  return equal_with_default(a, b, [match](const Semantics& x, const Semantics& y) {
    return semantics_values_equal(x, y, match);
  });
}

}  // namespace tarn
