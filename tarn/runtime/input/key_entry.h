#pragma once

// Where the window host's keyboard reports enter the runtime. A key whose
// physical key is known comes with its header; a modifiers change or the
// end of a key sequence comes as a report alone. Both keep
// the runtime's modifier bytes current and queue a keyboard-state event,
// so keys keep their order with the rest of the input.

#include <optional>

#include "tarn/runtime/interaction/key_report.h"
#include "tarn/states/handler_cx.h"
#include "tarn/states/key.h"

namespace tarn {

class AppHooks;
struct KeyEntryCx;
struct KeyStateCx;
struct KeyStateHandlerCx;

// Answers whether the report was queued (the runtime then wants a frame).
// The key's modifier flags and repeat flag are taken from `header`, so the
// two never disagree.
bool key_entry(const KeyEntryCx& in, KeyHeader header, std::optional<KeyEvent> key);
void keyboard_state_entry(const KeyEntryCx& in, const KeyboardReport& report);

// A queued keyboard state, handled: the Control+Shift side chord, the
// focused element's keyboard-state handler (which may take the report),
// the key-repeat guard, then the key's routing. A release ends here until
// key-up delivery comes; the key's text is wiped on every path.
bool handle_keyboard_state(const KeyStateCx& in, AppHooks& hooks, const KeyboardReport& report,
                           std::optional<KeyEvent>& key, HandlerCx& cx);

// Hands the report, as its word, to the focused element's keyboard-state
// handler, in a context of its own merged into `pending`; true when it
// handled it.
bool call_keyboard_state_handler(const KeyStateHandlerCx& in, AppHooks& hooks,
                                 const KeyboardReport& report, HandlerCx& pending);

// Overwrites the key's text buffer, its whole capacity, before it is freed.
void wipe_key_text(Key& key);

}  // namespace tarn
