#pragma once

// The middle-button autoscroll's side of the input entries: every key,
// press, release and move is offered to it first, and what it consumes
// goes no further. The autoscroll starts with the edge scrolling of text
// selections; until then it is never running and consumes nothing.

#include <cstdint>

namespace tarn {

enum class AutoscrollEvent : std::uint8_t {
  Move = 2,
  Press = 5,
  Release = 6,
  Key = 7,
  Cancel = 8,
};

// Whether the running autoscroll consumes the event: while it runs every
// key is swallowed.
[[nodiscard]] constexpr bool autoscroll_event(AutoscrollEvent) {
  return false;
}

}  // namespace tarn
