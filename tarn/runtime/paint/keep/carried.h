#pragma once

// The runs a commit carried over whole: noted as it applies, checked by
// the next decision as runs rather than node by node.

#include <optional>
#include <span>

#include "tarn/runtime/paint/keep/node_check.h"
#include "tarn/runtime/paint/records/keep_frame.h"

namespace tarn {

struct PaintCx;

// The check of `nodes_since_decided`, after a commit that carried the
// runs of `carried` over whole from the tree the last decision checked,
// whose pass kept rows in place: a node inside a run holds what it held,
// so its answers stand unless the last decision decided it again or the
// scene changed it since; a run's first node is asked only of its parent,
// which is new. Of the nodes standing only the texts are asked of their
// layout, which a commit lays out again without a new revision; a text
// holding the layout the last decision found it holding is read no
// further: its entry, its tables and the keep values it was asked against
// stand as that decision left them. Every other node is checked.
std::optional<NodesSinceDecided> nodes_since_carried(const PaintCx& px,
                                                     const DecidedTables& decided,
                                                     std::span<const KeepEntry> entries,
                                                     const CarriedRuns& carried,
                                                     CheckedDecision& last,
                                                     std::span<const std::uint32_t> scene_changed);

// The same check in a pass with no commit since the last decision, whose
// pass kept rows in place: the tree is the one that decision checked, with
// the list it wrote its entries for, and stands as one run carried over
// whole. The nodes in doubt are checked, the texts asked, no other node
// read: an apply is the only step that hands a node another id, parent or
// records without the scene noting the node changed.
std::optional<NodesSinceDecided> nodes_since_checked(const PaintCx& px,
                                                     const DecidedTables& decided,
                                                     std::span<const KeepEntry> entries,
                                                     CheckedDecision& last,
                                                     std::span<const std::uint32_t> scene_changed);

// Whether the last decision checked the tree as it stands, with no commit
// since.
bool tree_as_checked(const PaintCx& px, const std::optional<CheckedDecision>& last);

// Whether the decision may take the runs the commit carried for checked:
// the last decision checked the tree the commit carried them from, and its
// pass kept rows in place.
bool carried_runs_hold(const PaintCx& px, const KeepFrame& frame,
                       const std::optional<CheckedDecision>& last);

// The runs noted of the decision's tree, which it checked, for the next
// decision; `spare`, the last decision's, lends its room to the next note.
CarriedRuns take_noted_runs(const PaintCx& px, KeepFrame& frame, CarriedRuns spare);

}  // namespace tarn
