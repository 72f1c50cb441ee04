#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarn {

struct FocusRecord;
struct PendingReplies;
struct RetainedNode;

// What moving focus updates besides the focus record.
struct FocusSetCx {
  FocusRecord& focus;
  PendingReplies& replies;
  const std::vector<RetainedNode>& nodes;
};

// Moves focus to the element with the path (none: nothing focused), with
// the ring shown when `visible`; `keep_within` leaves the focus-within
// styling as it was. The landmark around the new focus remembers it, and
// the replies that wait on focus hear of it. True when the path changed.
bool focus_set(const FocusSetCx& cx, std::optional<std::string> path, bool visible,
               bool keep_within);

}  // namespace tarn
