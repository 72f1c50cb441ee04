/*
 * Handles a key release in two steps that share the keyboard record's KeyUpPairing. handle_key_up
 * takes it from the host and either drops it or queues it; deliver_key_up later swallows a queued
 * release or offers it to handlers until one returns true. A press goes through note_key_down
 * first, which records the focused element's path for its release to find. Paths are looked up
 * again at delivery, because node indices hold only for the current tree.
 */
#include "tarn/runtime/input/key_up.h"

#include <algorithm>
#include <vector>

#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/commit/commit_record.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/focus/modal_record.h"
#include "tarn/runtime/input/frame_due.h"
#include "tarn/runtime/input/key_cx.h"
#include "tarn/runtime/input/key_entry.h"
#include "tarn/runtime/input/keyboard_record.h"
#include "tarn/runtime/input/stage_queries.h"
#include "tarn/runtime/interaction/input_queue.h"
#include "tarn/runtime/interaction/input_record.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/runtime/pending_replies.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

using Suppression = KeyUpPairing::Suppression;
using KeyUpSlot = std::optional<SharedStateFn<bool(const KeyEvent&, HandlerCx&)>>;

// Falls back to one static empty slot, so the returned reference is valid for any node and callers
// only test whether it holds a handler.
const KeyUpSlot& key_up_slot(const RetainedNode& node) {
  static const KeyUpSlot none;
  if (!node.semantics || !(*node.semantics)->behaviour) return none;
  return (*(*node.semantics)->behaviour)->on_key_up;
}

bool any_key_up_handler(const RetainedTree& tree) {
  return std::ranges::any_of(tree.nodes,
                             [](const RetainedNode& n) { return key_up_slot(n).has_value(); });
}

bool is_secure(const RetainedNode& node) {
  return node.text && (*node.text)->secure != 0;
}

// A swallowed key-up of a composing input method counts down; the state
// turns to swallowing the next one when the count runs out.
void count_down_composing(KeyUpPairing& pairing) {
  if (pairing.suppression != Suppression::SwallowCounting) return;
  if (pairing.suppression_count > 0) --pairing.suppression_count;
  // With a count of 2, two releases during composition bring it to 0, and the state then swallows
  // one more.
  if (pairing.suppression_count == 0) pairing.suppression = Suppression::SwallowNext;
}

// Called only while the state is not Deliver: SwallowNext is used up by one release, a count of 2
// by two.
void count_down_swallowed(KeyUpPairing& pairing) {
  if (pairing.suppression == Suppression::SwallowNext) {
    pairing.suppression = Suppression::Deliver;
    return;
  }
  if (pairing.suppression_count > 0) --pairing.suppression_count;
  if (pairing.suppression_count == 0) pairing.suppression = Suppression::Deliver;
}

// The key-down target of this release, counting it off the press.
std::optional<std::string> take_target(KeyUpPairing& pairing) {
  if (pairing.taken || !pairing.target) return std::nullopt;
  std::optional<std::string> target = pairing.target;
  if (pairing.expected > 0) --pairing.expected;
  // With two presses outstanding, the first release leaves expected at 1 and the second sets
  // taken; both get the target, a third gets none.
  if (pairing.expected == 0) pairing.taken = true;
  return target;
}

void add_chain(const HitCx& cx, std::optional<std::uint32_t> at, std::vector<std::uint32_t>& out) {
  for (; at; at = cx.tree.nodes[*at].parent) {
    // An unreachable element ends the walk, so its ancestors are not added through this chain
    // either.
    if (!reachable(cx, *at)) return;
    if (std::ranges::find(out, *at) == out.end()) out.push_back(*at);
  }
}

// The key-down target's chain, then the focused element's; with both,
// those on the focused element's chain come first in its order.
std::vector<std::uint32_t> candidates(const HitCx& cx, std::optional<std::uint32_t> target,
                                      std::optional<std::uint32_t> focused) {
  std::vector<std::uint32_t> out;
  add_chain(cx, target, out);
  add_chain(cx, focused, out);
  if (!target || !focused || *target == *focused) return out;
  std::vector<std::uint32_t> focus_chain;
  add_chain(cx, focused, focus_chain);
  // For a target chain 5, 2, 0 and a focus chain 7, 2, 0, out is 5, 2, 0, 7 with ranks 3, 1, 2, 0,
  // which sorts to 7, 2, 0, 5.
  const auto rank = [&](std::uint32_t i) {
    const auto at = std::ranges::find(focus_chain, i);
    return at == focus_chain.end() ? focus_chain.size()
                                   : static_cast<std::size_t>(at - focus_chain.begin());
  };
  std::ranges::stable_sort(out, {}, rank);
  return out;
}

}  // namespace

bool composition_pending(const KeyboardRecord& keyboard) {
  return !keyboard.ime_mirror.text.empty();
}

void note_key_down(KeyboardRecord& keyboard, const FocusRecord& focus, bool repeat) {
  keyboard.key_up.note_down(composition_pending(keyboard), repeat, focus.focused_key);
}

void note_kept_composition(KeyboardRecord& keyboard) {
  KeyUpPairing& pairing = keyboard.key_up;
  if (pairing.suppression == Suppression::Deliver) pairing.suppression = Suppression::SwallowNext;
}

bool handle_key_up(const KeyUpEntryCx& in, KeyEvent key) {
  // With no frame due, a release nothing takes is not worth one.
  if (!frame_due(in.commit, in.pending, in.input)) {
    KeyUpPairing& pairing = in.keyboard.key_up;
    bool drop = !any_key_up_handler(in.tree);
    // A release dropped here never reaches deliver_key_up, so it is counted off here, with the
    // same tests in the same order; a queued one is counted at delivery instead.
    if (!drop && composition_pending(in.keyboard)) {
      count_down_composing(pairing);
      drop = true;
    } else if (!drop && pairing.suppression != Suppression::Deliver) {
      count_down_swallowed(pairing);
      drop = true;
    }
    if (drop) {
      wipe_key_text(key.key);
      return false;
    }
  }
  queue_input_event(in.input.input_queue, input::KeyUp{std::move(key)});
  return true;
}

bool deliver_key_up(const KeyUpCx& in, AppHooks& hooks, const KeyEvent& key, HandlerCx& cx) {
  KeyUpPairing& pairing = in.keyboard.key_up;
  if (composition_pending(in.keyboard)) {
    count_down_composing(pairing);
    return false;
  }
  if (pairing.suppression != Suppression::Deliver) {
    count_down_swallowed(pairing);
    return false;
  }
  const HitCx& hit = in.hit;
  const std::vector<RetainedNode>& nodes = hit.tree.nodes;
  const std::optional<std::string>& focused_path = in.focus.focused_key;
  const std::optional<std::uint32_t> focused =
      focused_path ? find_node_by_path(hit, *focused_path) : std::nullopt;
  // Taken only after both swallowing checks, so a swallowed release does not use up the press's
  // target.
  const std::optional<std::string> target_path = take_target(pairing);
  const std::optional<std::uint32_t> target =
      target_path ? find_node_by_path(hit, *target_path) : std::nullopt;
  const std::optional<std::uint32_t> owner = target ? target : focused;
  // Decided by the element the key belongs to, not by the handler's element: an ancestor that
  // handles a secure field's release must not put the key in the log.
  const bool redacted = owner && is_secure(nodes[*owner]);
  std::vector<std::uint32_t> order = candidates(hit, target, focused);
  // Focus on the modal's own root, with no other target, names no particular element inside it, so
  // the search widens after the root's chain has been tried.
  const bool modal_root =
      focused && hit.modal.trap_root == focused && (!target || target == focused);
  if (order.empty() || modal_root) {
    // Nothing on the chains: every other element that takes key-ups, last
    // first.
    for (std::uint32_t i = static_cast<std::uint32_t>(nodes.size()); i-- > 0;)
      if (key_up_slot(nodes[i]) && reachable(hit, i) && std::ranges::find(order, i) == order.end())
        order.push_back(i);
  }
  for (const std::uint32_t i : order) {
    const KeyUpSlot& slot = key_up_slot(nodes[i]);
    if (!slot) continue;
    // This copy keeps the function alive during the call, even if the handler changes the slot it
    // came from.
    const auto held = *slot;
    if ((*held)(hooks.state_handle(), key, cx)) {
      if (in.input.input_log_on)
        push_trace_text(in.input.input_log,
                        redacted ? "key-up [redacted]" : "key-up " + key_debug_text(key.key));
      return true;
    }
    // A handler that declined must not leave its change mark for the next one.
    cx.state_changed = false;
  }
  return false;
}

}  // namespace tarn
