/*
 * Carries out selection commands in two steps. selection_transition changes the store alone and
 * answers with effects; apply_selection_effects then reads the changed store against the frame's
 * view to renew the fingerprint, the row map and the owner key. The order matters, as this works
 * from the ends the transition has just stored. EndsMoved asks for the recomputation, while
 * OffsetsMoved does not.
 */
#include "tarn/runtime/selection/selection_command.h"

#include <algorithm>
#include <utility>

#include "tarn/runtime/tree/retained_node.h"

namespace tarn {
namespace {

using TransitionEffects = std::vector<SelectionEffect>;
namespace cmd = selection_command_kind;

// Visitor over the command kinds, taken by non-const reference so that their strings can be moved
// into the store.
struct Transition {
  SelectionStore& store;

  TransitionEffects operator()(cmd::Start& c) const {
    SelectionRange range;
    range.anchor = SelectionEndpoint{std::move(c.anchor_path), std::move(c.anchor_text), {}};
    range.anchor_offset = c.range_start;
    range.focus_offset = c.range_end;
    // The unit keeps the range the selection began with: a start over bytes 4 to 9 sets anchor 4,
    // focus 9 and unit 4 to 9.
    range.unit_start = c.range_start;
    range.unit_end = c.range_end;
    store = selection_store::Active{std::move(range), c.unit};
    return {SelectionEffect::EndsMoved};
  }

  TransitionEffects operator()(cmd::Extend& c) const {
    SelectionRange* old = selection_range(store);
    if (old == nullptr) return {};
    SelectionRange range;
    range.anchor = std::move(old->anchor);
    range.anchor_offset = old->anchor_offset;
    // An end in the anchor's own selectable is no second end: kept, it
    // would need a scope to resolve, which a lone text has not.
    if (c.focus.path != range.anchor.path || c.focus.row || range.anchor.row)
      range.focus = std::move(c.focus);
    range.focus_offset = c.focus_offset;
    // The unit collapses to the anchor offset, so selection_anchor_ref no longer needs text up to
    // the old unit's end. The old range lives in the store and must be read before the assignment
    // below replaces it.
    range.unit_start = range.unit_end = old->anchor_offset;
    range.fingerprint = old->fingerprint;
    store = selection_store::Active{std::move(range), SelectionUnit::Character};
    return {SelectionEffect::EndsMoved};
  }

  TransitionEffects operator()(cmd::Track& c) const {
    auto* active = std::get_if<selection_store::Active>(&store);
    // Tracking acts on an active selection only; a settled one stays as it is.
    if (active == nullptr) return {};
    SelectionRange& r = active->range;
    const bool same_offsets =
        r.anchor_offset == c.anchor_offset && r.focus_offset == c.focus_offset;
    // No focus path means that the moving end lies in the anchor's own selectable, so a stored
    // second end is dropped.
    if (!c.focus_path) {
      if (same_offsets && !r.focus) return {};
      r.anchor_offset = c.anchor_offset;
      r.focus_offset = c.focus_offset;
      if (!r.focus) return {SelectionEffect::OffsetsMoved};
      r.focus.reset();
      return {SelectionEffect::EndsMoved};
    }
    const bool same_focus = r.focus && r.focus->path == *c.focus_path;
    if (same_focus && same_offsets) return {};
    r.anchor_offset = c.anchor_offset;
    r.focus_offset = c.focus_offset;
    // The ends still name the same selectables, so what lies between them needs no recomputation.
    // The stored focus snapshot stays and the command's text is not taken.
    if (same_focus) return {SelectionEffect::OffsetsMoved};
    r.focus = SelectionEndpoint{std::move(*c.focus_path), std::move(c.focus_text), {}};
    return {SelectionEffect::EndsMoved};
  }

  TransitionEffects operator()(cmd::Settle&) const {
    // The Settled value is built before the assignment destroys the Active one it moves from. The
    // range keeps its content, hence no effect.
    if (auto* active = std::get_if<selection_store::Active>(&store))
      store = selection_store::Settled{std::move(active->range)};
    return {};
  }

  TransitionEffects operator()(cmd::Replace& c) const {
    store = selection_store::Settled{std::move(c.range)};
    return {SelectionEffect::EndsMoved};
  }

  TransitionEffects operator()(cmd::Clear&) const {
    store = selection_store::None{};
    // With no ends left there is nothing to recompute; apply_selection_effects empties the row
    // tracking when it finds no range.
    return {SelectionEffect::OffsetsMoved};
  }
};

void set_fingerprint(SelectionStore& store, std::uint64_t value) {
  if (SelectionRange* range = selection_range(store)) range->fingerprint = value;
}

void update_owner_key(const SelectableView& view, const SelectionStore& store,
                      SelectionTracking& tracking) {
  const SelectableRef anchor = selection_anchor_ref(view, store);
  // An anchor that does not resolve leaves the previous owner key in place.
  if (anchor.none()) return;
  const std::optional<std::string_view> scope = selectable_scope_key(view, anchor);
  tracking.owner_key = std::string(scope ? *scope : selectable_key(view, anchor));
}

// The fingerprint of every built row of the list the selection runs
// through.
void fill_row_map(const SelectableView& view, SelectableRef anchor, SelectableRef focus,
                  std::unordered_map<std::string, std::uint64_t>& row_map) {
  const std::optional<std::string_view> scope = selectable_scope_key(view, anchor);
  const std::optional<ListSpan> span =
      scope ? selection_list_span(view, anchor, focus) : std::nullopt;
  if (!span) {
    row_map.clear();
    return;
  }
  // The span includes its last row and the callee takes an exclusive end, so rows 3 to 7 are
  // passed as 3 and 8.
  built_row_fingerprints(view, span->list, span->first, span->last + 1, *scope, row_map);
}

}  // namespace

void recompute_selection_extent(const SelectableView& view, SelectionStore& store,
                                SelectionTracking& tracking) {
  const SelectableRef anchor = selection_anchor_ref(view, store);
  const SelectableRef focus =
      anchor.none() ? SelectableRef{} : selection_focus_ref(view, store, anchor);
  if (anchor.none() || focus.none()) {
    set_fingerprint(store, 0);
    tracking.row_map.clear();
  } else {
    set_fingerprint(store, selection_fingerprint(view, anchor, focus));
    fill_row_map(view, anchor, focus, tracking.row_map);
  }
  // This depends on the anchor alone, so it runs even when the focus did not resolve.
  update_owner_key(view, store, tracking);
}

std::vector<SelectionEffect> selection_transition(SelectionStore& store, SelectionCommand command) {
  return std::visit(Transition{store}, command);
}

void apply_selection_effects(const SelectableView& view, SelectionStore& store,
                             SelectionTracking& tracking,
                             const std::vector<SelectionEffect>& effects) {
  // The rows of virtual lists the ends lie in are pinned by their row
  // references once the frame refreshes them, which needs the lists.
  for (const SelectionEffect effect : effects)
    if (effect == SelectionEffect::EndsMoved) recompute_selection_extent(view, store, tracking);
  if (selection_range(store) == nullptr) {
    tracking.row_map.clear();
    tracking.row_indices.clear();
  }
}

void selection_command(const SelectableView& view, SelectionStore& store,
                       SelectionTracking& tracking, SelectionCommand command) {
  // Track alone lets edge scrolling go on. The kind is tested here because the command is moved
  // from in the next step.
  if (!std::holds_alternative<selection_command_kind::Track>(command))
    (void)edge_scroll_step(tracking.edge_scroll, edge_scroll::Reset{});
  const std::vector<SelectionEffect> effects = selection_transition(store, std::move(command));
  apply_selection_effects(view, store, tracking, effects);
}

}  // namespace tarn
