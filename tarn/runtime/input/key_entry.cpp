#include "tarn/runtime/input/key_entry.h"

#include <algorithm>
#include <utility>

#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/input/key_up.h"
#include "tarn/runtime/input/navigate.h"
#include "tarn/runtime/input/side_chord.h"
#include "tarn/runtime/runtime.h"

namespace tarn {
namespace {

ModifierBytes modifiers_of(KeyHeader h) {
  return ModifierBytes{h.shift, h.control, h.alt, h.command, h.super_key};
}

void store_modifiers(KeyboardRecord& keyboard, std::uint64_t packed) {
  const KeyHeader h = unpack_key_header(packed);
  switch (input_state_kind(packed)) {
    case 0:
    case 1:
      keyboard.modifiers = modifiers_of(h);
      return;
    case input_state::kModifiersChanged:
      // Bytes 1 to 5: the header's fields one byte further on.
      keyboard.modifiers = ModifierBytes{h.control, h.alt, h.command, h.super_key, h.pressed};
      keyboard.shift_held = h.control;
      return;
    default:
      keyboard.modifiers = {};
      keyboard.shift_held = 0;
      return;
  }
}

// Control with the left Shift sets the focused field's text left to right,
// with the right Shift right to left.
void deliver_side(Runtime& runtime, AppHooks& hooks, SideChord side) {
  const std::optional<std::uint32_t> focused =
      focused_element(runtime.tree.nodes, runtime.focus_state.focus);
  if (!focused) return;
  const RetainedNode& node = runtime.tree.nodes[*focused];
  if (!node.semantics || !(*node.semantics)->edit_field) return;
  const std::optional<SharedStateFn<EditBuffer&()>>& buffer = (*node.semantics)->edit_field->buffer;
  if (!buffer) return;
  const SharedStateFn<EditBuffer&()> held = *buffer;
  (*held)(hooks.state_handle()).direction =
      side == SideChord::Left ? EditDirection::Ltr : EditDirection::Rtl;
  runtime.commit.dirty = 1;
}

}  // namespace

bool call_keyboard_state_handler(Runtime& runtime, AppHooks& hooks, std::uint64_t packed,
                                 HandlerCx& pending) {
  const std::optional<std::uint32_t> focused =
      focused_element(runtime.tree.nodes, runtime.focus_state.focus);
  if (!focused) return false;
  const RetainedNode& node = runtime.tree.nodes[*focused];
  const Behaviour* behaviour =
      node.semantics && (*node.semantics)->behaviour ? &**(*node.semantics)->behaviour : nullptr;
  if (behaviour == nullptr || !behaviour->keyboard_state_handler) return false;
  const SharedStateFn<bool(std::uint64_t, HandlerCx&)> held = *behaviour->keyboard_state_handler;
  HandlerCx cx = runtime.new_handler_cx();
  const bool handled = (*held)(hooks.state_handle(), packed, cx);
  // A handler that declines counts as having changed nothing.
  if (!handled) cx.state_changed = false;
  pending.absorb(std::move(cx));
  return handled;
}

void wipe_key_text(Key& key) {
  key.text.clear();
}

bool key_entry(Runtime& runtime, KeyHeader header, std::optional<KeyEvent> key) {
  const std::uint64_t packed = pack_key_header(header);
  store_modifiers(runtime.keyboard, packed);
  if (key) {
    key->shift = header.shift != 0;
    key->control = header.control != 0 || header.command != 0;
    key->alt = header.alt != 0;
    key->meta = header.super_key != 0;
    key->repeat = header.repeat != 0;
  } else if (runtime.input.input_queue.empty()) {
    // Nothing waits that a modifier change could overtake.
    return false;
  }
  runtime.queue_input_event(input::KeyboardState{std::move(key), packed});
  return true;
}

void keyboard_state_entry(Runtime& runtime, std::uint64_t packed) {
  store_modifiers(runtime.keyboard, packed);
  runtime.queue_input_event(input::KeyboardState{std::nullopt, packed});
}

bool handle_keyboard_state(Runtime& runtime, AppHooks& hooks, std::uint64_t packed,
                           std::optional<KeyEvent>& key, HandlerCx& cx) {
  if (input_state_kind(packed) == input_state::kReset) runtime.keyboard.repeat_guard.reset();
  const KeyHeader header = unpack_key_header(packed);
  if (is_key_state(packed)) {
    const SideChord side = side_chord_step(runtime.keyboard.side_chord, header);
    if (side != SideChord::Idle) deliver_side(runtime, hooks, side);
  }
  const bool handled = call_keyboard_state_handler(runtime, hooks, packed, cx);
  if (!key) return handled;
  if (handled) {
    wipe_key_text(key->key);
    return true;
  }
  bool consumed = false;
  if (is_key_state(packed) && header.pressed != 0) {
    const bool repeat = header.repeat != 0;
    const bool swallow =
        repeat_guard_check(runtime.keyboard.repeat_guard, runtime.focus_state.focus.focused_key,
                           header.physical, key->key, repeat);
    if (!swallow) consumed = focus_navigate(runtime, hooks, *key, repeat, cx);
    if (key->key.kind != Key::Kind::Modifier) note_key_down(runtime, repeat);
  } else if (is_key_state(packed)) {
    handle_key_up(runtime, *key);
  }
  wipe_key_text(key->key);
  return consumed;
}

}  // namespace tarn
