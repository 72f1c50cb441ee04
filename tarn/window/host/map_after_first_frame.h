#pragma once

#include <cstdint>
#include <optional>

#include "tarn/states/handler_cx.h"

namespace tarn {

// A window shown before it has a frame stays unmapped ("cloaked": on X11
// the window is mapped only after its first frame) until that frame is
// copied in or its deadline passes; the activation the show asked for
// waits with it.
struct CloakState {
  // Present while cloaked.
  std::optional<Instant> deadline;
  bool wish = false;
  friend bool operator==(const CloakState&, const CloakState&) = default;
};

enum class CloakEvent : std::uint8_t {
  Cloak = 0,
  FramePresented = 2,
  UncloakQuiet = 3,
  Tick = 4,
};

struct CloakInput {
  CloakEvent event = CloakEvent::Cloak;
  // Cloak: the deadline; tick: now.
  Instant at{};
  // Cloak: whether the show asked for activation.
  bool wish = false;
};

// What the host does after an event.
struct CloakAction {
  bool uncloaked = false;
  bool map = false;
  bool activate = false;
  friend bool operator==(const CloakAction&, const CloakAction&) = default;
};

// One event for a window that is `mapped` or not. A window already mapped
// cannot be hidden again by a cloak: the event only keeps its activation
// wish, which is granted at once.
[[nodiscard]] CloakAction uncloak_window(CloakState& cloak, bool mapped, const CloakInput& input);

}  // namespace tarn
