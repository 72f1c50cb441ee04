/*
 * Takes keyboard reports in two stages. The entry functions store the modifiers, let a held drag
 * or a running autoscroll take a pressed key, and queue the rest. On delivery,
 * handle_keyboard_state steps the side chord, offers the report to the focused element's handler,
 * and passes a key it declines on to navigation or to release handling. The modifiers therefore
 * change at entry, ahead of the delivery of reports still queued.
 */
#include "tarn/runtime/input/key_entry.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "base/overload.h"
#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/commit/commit_record.h"
#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/input/autoscroll.h"
#include "tarn/runtime/input/key_cx.h"
#include "tarn/runtime/input/key_up.h"
#include "tarn/runtime/input/keyboard_record.h"
#include "tarn/runtime/input/navigate.h"
#include "tarn/runtime/input/pointer.h"
#include "tarn/runtime/input/side_chord.h"
#include "tarn/runtime/input/stage_queries.h"
#include "tarn/runtime/interaction/input_queue.h"
#include "tarn/runtime/interaction/input_record.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

ModifierBytes modifiers_of(KeyHeader h) {
  return ModifierBytes{h.shift, h.control, h.alt, h.command, h.super_key};
}

void store_modifiers(KeyboardRecord& keyboard, const KeyboardReport& report) {
  // A key header updates the modifiers alone; shift_held follows just modifier changes and resets.
  std::visit(base::Overload{
                 [&](const KeyHeader& key) { keyboard.modifiers = modifiers_of(key); },
                 [&](const ModifiersChange& change) {
                   keyboard.modifiers = change.modifiers;
                   keyboard.shift_held = change.modifiers.shift;
                 },
                 [&](const KeysReset&) {
                   keyboard.modifiers = {};
                   keyboard.shift_held = 0;
                 },
             },
             report);
}

// Control with the left Shift sets the focused field's text left to right,
// with the right Shift right to left.
void deliver_side(const RetainedTree& tree, const FocusRecord& focus, CommitRecord& commit,
                  AppHooks& hooks, SideChord side) {
  const std::optional<std::uint32_t> focused = focused_element(tree, focus);
  if (!focused) return;
  const RetainedNode& node = tree.nodes[*focused];
  if (!node.semantics || !(*node.semantics)->edit_field) return;
  const std::optional<SharedStateFn<EditBuffer&()>>& buffer = (*node.semantics)->edit_field->buffer;
  if (!buffer) return;
  // The call goes through a local copy, so the callable stays alive even if the node's own is
  // replaced meanwhile.
  const SharedStateFn<EditBuffer&()> held = *buffer;
  (*held)(hooks.state_handle()).direction =
      side == SideChord::Left ? EditDirection::Ltr : EditDirection::Rtl;
  commit.dirty = 1;
}

// A pressed Escape ends the pointer's drag, and the running autoscroll
// swallows every pressed key; either keeps the key from the queue.
bool taken_before_queue(const HeldDragCx& drag, AutoscrollRecord& autoscroll,
                        const KeyboardReport& report) {
  const auto* key = std::get_if<KeyHeader>(&report);
  // Releases, modifier changes and resets pass through to the queue.
  if (key == nullptr || key->pressed == 0) return false;
  const KeyHeader& h = *key;
  // The drag comes first: an Escape that ends one does not reach the autoscroll, while an Escape
  // with no drag to end is still offered to it.
  if (h.physical == static_cast<std::uint8_t>(PhysicalKey::Escape) && end_pointer_drag(drag))
    return true;
  return autoscroll_takes_key(autoscroll);
}

}  // namespace

// Without a focused element or a handler on it, this answers false and leaves the pending context
// untouched.
bool call_keyboard_state_handler(const KeyStateHandlerCx& in, AppHooks& hooks,
                                 const KeyboardReport& report, HandlerCx& pending) {
  const std::optional<std::uint32_t> focused = focused_element(in);
  if (!focused) return false;
  const RetainedNode& node = in.tree.nodes[*focused];
  const Behaviour* behaviour =
      node.semantics && (*node.semantics)->behaviour ? &**(*node.semantics)->behaviour : nullptr;
  if (behaviour == nullptr || !behaviour->keyboard_state_handler) return false;
  const SharedStateFn<bool(std::uint64_t, HandlerCx&)> held = *behaviour->keyboard_state_handler;
  HandlerCx cx = new_handler_cx(in);
  if (const auto* key = std::get_if<KeyHeader>(&report)) cx.key_repeat = key->repeat;
  const bool handled = (*held)(hooks.state_handle(), pack_keyboard_report(report), cx);
  // A handler that declines counts as having changed nothing.
  if (!handled) cx.state_changed = false;
  // A declined call is absorbed too, with just its state_changed cleared.
  pending.absorb(std::move(cx));
  return handled;
}

void wipe_key_text(Key& key) {
  key.text.clear();
}

// True means the key was taken or queued. False comes just for a header without a key event while
// the queue is empty; its modifiers are stored even then.
bool key_entry(const KeyEntryCx& in, KeyHeader header, std::optional<KeyEvent> key) {
  store_modifiers(in.keyboard, header);
  if (taken_before_queue(in.drag, in.autoscroll, header)) {
    if (key) wipe_key_text(key->key);
    return true;
  }
  if (key) {
    key->shift = header.shift != 0;
    // Command counts as control here: control 0 with command 1 gives true. The super key sets meta
    // alone.
    key->control = header.control != 0 || header.command != 0;
    key->alt = header.alt != 0;
    key->meta = header.super_key != 0;
    key->repeat = header.repeat != 0;
  } else if (in.queue.empty()) {
    // Nothing waits that a modifier change could overtake.
    return false;
  }
  queue_input_event(in.queue, input::KeyboardState{std::move(key), header});
  return true;
}

// Unlike key_entry, this queues its report even when nothing waits, and without a key event, so
// its delivery ends at the handler's answer.
void keyboard_state_entry(const KeyEntryCx& in, const KeyboardReport& report) {
  store_modifiers(in.keyboard, report);
  if (taken_before_queue(in.drag, in.autoscroll, report)) return;
  queue_input_event(in.queue, input::KeyboardState{std::nullopt, report});
}

bool handle_keyboard_state(const KeyStateCx& in, AppHooks& hooks, const KeyboardReport& report,
                           std::optional<KeyEvent>& key, HandlerCx& cx) {
  const KeyCx& records = in.key;
  if (std::holds_alternative<KeysReset>(report)) records.keyboard.repeat_guard.reset();
  const auto* header = std::get_if<KeyHeader>(&report);
  if (header != nullptr) {
    // Stepped for presses and releases alike and ahead of the handler, so a handler that takes the
    // key does not hold back a direction change.
    const SideChord side = side_chord_step(records.keyboard.side_chord, *header);
    if (side != SideChord::Idle)
      deliver_side(records.tree, records.focus_state.focus, records.commit, hooks, side);
  }
  const bool handled =
      call_keyboard_state_handler(key_state_handler_records_of(records), hooks, report, cx);
  if (!key) return handled;
  // A handled key goes no further: navigation, the repeat guard and the release handling below do
  // not see it.
  if (handled) {
    wipe_key_text(key->key);
    return true;
  }
  bool consumed = false;
  if (header != nullptr && header->pressed != 0) {
    const bool repeat = header->repeat != 0;
    const bool swallow =
        repeat_guard_check(records.keyboard.repeat_guard, records.focus_state.focus.focused_key,
                           header->physical, key->key, repeat);
    // A swallowed press skips navigation and answers false, yet it is still noted below unless it
    // is a modifier.
    if (!swallow) consumed = focus_navigate(records, hooks, *key, repeat, cx);
    // Noted after navigation, so the focus passed on is the one the key may just have moved.
    if (key->key.kind != Key::Kind::Modifier)
      note_key_down(records.keyboard, records.focus_state.focus, repeat);
  } else if (header != nullptr) {
    // A release leaves consumed false; it answers true just when the handler above took it.
    handle_key_up(
        KeyUpEntryCx{records.tree, records.commit, in.pending, records.keyboard, records.input},
        *key);
  }
  wipe_key_text(key->key);
  return consumed;
}

}  // namespace tarn
