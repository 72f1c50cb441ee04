#pragma once

// Key releases: the host's key-up entry queues a release for the frame
// unless nothing would take it, and the delivery hands it to the element
// that had focus when its key went down, then to the focused element, each
// with their ancestors. Keys an input method used are swallowed.

#include <optional>
#include <string>

namespace tarn {

class AppHooks;
struct FocusRecord;
struct KeyUpCx;
struct KeyUpEntryCx;
struct KeyboardRecord;
struct HandlerCx;
struct KeyEvent;

// An input method is composing text.
[[nodiscard]] bool composition_pending(const KeyboardRecord& keyboard);

// Key-up bookkeeping for a press that is not a modifier key.
void note_key_down(KeyboardRecord& keyboard, const FocusRecord& focus, bool repeat);

// The focused field kept what the input method composed: the release of
// the key that made it is the input method's, so the next release is
// swallowed unless releases are being swallowed already.
void note_kept_composition(KeyboardRecord& keyboard);

// The host's key-up entry; true when a release was queued.
bool handle_key_up(const KeyUpEntryCx& in, KeyEvent key);

// Delivery of a queued release; true when a handler took it.
bool deliver_key_up(const KeyUpCx& in, AppHooks& hooks, const KeyEvent& key, HandlerCx& cx);

}  // namespace tarn
