#pragma once

// Every move of keyboard focus: the element losing it types what its
// input method composed and hears its key sequence end, the focus record
// moves, the old caret box and focused link go, and the fields' buffers
// learn which one is focused.

#include <optional>
#include <string>
#include <vector>

#include "tarn/runtime/selection/selection_store.h"

namespace tarn {

class AppHooks;
struct FocusCx;
struct FocusRecord;
struct HandlerCx;
struct PendingReplies;
struct PointerState;
struct RetainedNode;
struct TextInputArea;

// The application a focus move reaches; the requests its handlers make go
// to `pending`.
struct FocusApp {
  AppHooks& hooks;
  HandlerCx& pending;
};

// The records a focus move writes where no application hears of it, and
// the nodes it lands among: the commit's focus step hands over the list it
// is about to install.
struct FocusMoveCx {
  const std::vector<RetainedNode>& nodes;
  FocusRecord& focus;
  PendingReplies& replies;
  PointerState& pointer;
  SelectionStore& selection;
  SelectionTracking& selection_tracking;
  TextInputArea& text_input;
};

// The move's records among those of anything that holds them under the
// runtime's names, in the tree focus moves in now.
template <class Records>
[[nodiscard]] FocusMoveCx focus_move_records_of(const Records& r) {
  return FocusMoveCx{r.tree.nodes, r.focus_state.focus,  r.pending_replies,      r.pointer.state,
                     r.selection,  r.selection_tracking, r.paint.pass.text_input};
}

// Moves focus to the element at `path` (none: nothing focused) with the
// ring shown when `visible`. True when the focus or a field's focus
// changed.
bool focus_set(const FocusCx& in, const FocusApp& app, std::optional<std::string> path,
               bool visible);

// The same move where the application is not at hand (the commit's focus
// step): no handler runs and the fields' buffers hear of it at the next
// move that reaches them.
bool focus_set(const FocusMoveCx& in, std::optional<std::string> path, bool visible);

}  // namespace tarn
