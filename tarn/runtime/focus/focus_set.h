#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarn {

struct FocusRecord;
struct PendingReplies;
struct RetainedNode;

// What moving focus updates in the focus record's neighbourhood.
struct FocusSetCx {
  FocusRecord& focus;
  PendingReplies& replies;
  const std::vector<RetainedNode>& nodes;
};

// The record's part of a focus move: the path (none: nothing focused)
// with the ring shown when `visible`; `keep_within` leaves the focus-within
// styling as it was. The landmark around the new focus remembers it, and
// the replies that wait on focus hear of it. True when the path changed.
// Input's `focus_set` runs it among the other steps of a focus move.
bool move_focus_record(const FocusSetCx& cx, std::optional<std::string> path, bool visible,
                       bool keep_within);

// How code below input moves focus: the whole focus move, lent by the
// frame driver. True when the focus or a field's focus changed.
using FocusMover = std::function<bool(std::optional<std::string> path, bool visible)>;

}  // namespace tarn
