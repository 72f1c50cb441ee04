#pragma once

// Presses of the buttons other than the primary one, which the host's
// primary entry takes: a secondary or middle press is held until its
// release, and a release over the element it went down on is its event.

#include <cstdint>

#include "tarn-core/shape.h"

namespace tarn {

struct PointerRouteCx;

inline constexpr std::uint16_t kSecondaryButton = 1;

// Buttons are numbered 0 primary, 1 secondary, 2 middle, 3 back,
// 4 forward, 5 other. True when the press found an element that takes it.
bool handle_button_press(const PointerRouteCx& in, Point p, std::uint16_t button,
                         std::uint16_t button_id);
// True when the release queued the press's event.
bool handle_button_release(const PointerRouteCx& in, Point p, std::uint16_t button);

}  // namespace tarn
