#pragma once

#include <optional>

#include "platform/wsys/event_loop.h"

namespace tarn {

struct TextInputArea;

// Where the input method places its windows: the caret's box in the
// window's pixels.
struct ImeTarget {
  wsys::PhysicalPosition position;
  wsys::PhysicalSize size;
  friend bool operator==(const ImeTarget&, const ImeTarget&) = default;
};

// The frame's text input area at the window's scale; none when no text is
// typed anywhere (a secure field leaves no area).
[[nodiscard]] std::optional<ImeTarget> ime_target(const TextInputArea& area, float scale);

// What the host last gave the window's input method. A window starts with
// it on.
struct ImeSync {
  bool allowed = true;
  std::optional<ImeTarget> area;
  // Without the focus the window types nothing: the input method stays off.
  bool window_focused = true;
};

// Keeps the window's input method in step with the target: on while there
// is one, off otherwise. A change turns it off first, so that it starts
// afresh; the window system is told only what changed.
void sync_ime(wsys::EventLoop& loop, wsys::WindowId id, ImeSync& state,
              const std::optional<ImeTarget>& target);

}  // namespace tarn
