#pragma once

// Bringing an element, text marks or a row into view inside its vertical
// scroll container: the nearest alignment with the container's margin, or
// centred, below the band stuck headers cover; recorded with the anchor
// store so that later paints keep it in view.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tarn/states/handler_cx.h"

namespace tarn {

struct MotionState;
struct ScrollPassCx;

// What one vertical step did. Without a container, or with nothing to
// animate, the tag is kNothing.
struct RevealVertical {
  static constexpr std::uint8_t kNotSpring = 0;
  static constexpr std::uint8_t kSpring = 1;
  static constexpr std::uint8_t kNothing = 2;

  // The offset moved a virtual list's window, which was built again: the
  // target must be measured once more.
  bool retry = false;
  std::uint8_t tag = kNothing;
  float velocity = 0.0f;  // the container's spring speed when the tag is kSpring
  std::uint64_t container_id = 0;
  double previous = 0.0;  // the offset before the reveal
  double height = 0.0;    // the container's height
};

RevealVertical reveal_vertical(const ScrollPassCx& pass, const RevealRequest& request, bool first,
                               bool rebuild_urgent);

// Runs one reveal; `instant` jumps even when it asks to animate.
void reveal(const ScrollPassCx& pass, const RevealRequest& request, bool instant);

// A speed u of a motion `d` points from its target, kept at most as fast as
// a spring of angular frequency ω would move from rest; speed away from
// the target is kept.
[[nodiscard]] float capped_scroll_velocity(float u, float d, float omega);

// Whether scroll requests may animate now.
[[nodiscard]] bool scroll_motion_allowed(const MotionState& motion);

// The views a moved virtual-list window needs: when one list's window
// moved, one build and commit on a fresh context whose requests are
// dropped, then the offsets settled again. True when it rebuilt.
bool rebuild_moved_lists(const ScrollPassCx& pass, std::uint8_t urgency);

}  // namespace tarn
