#pragma once

// The runtime's default handling of one key press: who gets the key, in a
// fixed order, and the keyboard navigation the runtime does itself.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarn/runtime/input/key_route.h"
#include "tarn/states/handler_cx.h"
#include "tarn/states/key.h"

namespace tarn {

class AppHooks;
struct HitCx;
struct KeyCx;
struct RetainedNode;
struct TraceRecord;

// The Tab stops in visiting order: every focusable node that the Tab order
// does not pass over and that can show, one stop per composite (its
// focused item, else its first), sorted by tab index with ties in tree
// order. Rebuilt on every press, so its indices are always current.
[[nodiscard]] std::vector<std::uint32_t> tab_sequence(const std::vector<RetainedNode>& nodes,
                                                      std::optional<std::uint32_t> focused,
                                                      const ModalMask& modal);

// The stop Tab (or Shift+Tab, `back`) moves to from the focused node;
// none for an empty sequence.
[[nodiscard]] std::optional<std::uint32_t> next_tab_stop(std::span<const std::uint32_t> sequence,
                                                         std::optional<std::uint32_t> focused,
                                                         bool back);
// The first stop after `node` in tree order, wrapping (`back`: the last
// before it); the sequence is not empty.
[[nodiscard]] std::uint32_t tab_stop_beside(std::span<const std::uint32_t> sequence,
                                            std::uint32_t node, bool back);

// Presses the last enabled, shown element marked as the default action
// (inside the open modal), unless the key is a repeat; true when there is
// one, repeat or not.
bool default_button_press(const HitCx& hit, TraceRecord& traces, AppHooks& hooks, bool repeat,
                          HandlerCx& cx);

// Who gets a key, in order: the focused element's key handlers, nearest
// first; the default button for Enter; the application's key hook when
// nothing is focused; the runtime's navigation (Tab, Escape in a modal,
// F6, sliders, composites, activation keys); the application's key hook
// when something is focused; the context-menu key; the scroll and page
// keys. Answers whether the key was consumed; false lets the window treat
// it as unhandled. `repeat` is set for a held key's auto-repeats, which
// activate and dismiss nothing.
bool focus_navigate(const KeyCx& in, AppHooks& hooks, const KeyEvent& key, bool repeat,
                    HandlerCx& cx);

}  // namespace tarn
