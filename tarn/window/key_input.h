#pragma once

// A window's key press as the application's key callback reads it.

#include <cstdint>
#include <optional>

#include "platform/wsys/events.h"
#include "tarn/states/key.h"

namespace tarn {

// None for a release and for a key the layout leaves unidentified.
// `modifiers` are the window's held modifier bits.
[[nodiscard]] std::optional<KeyEvent> key_press_from(const wsys::KeyEvent& event,
                                                     std::uint32_t modifiers);

}  // namespace tarn
