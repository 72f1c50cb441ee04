#pragma once

// A window's key press or release as the application's key callbacks read
// it.

#include <cstdint>
#include <optional>

#include "platform/wsys/events.h"
#include "tarn/states/key.h"

namespace tarn {

// None for a key the layout leaves unidentified; a release comes as the
// key released, so that its key-up can find the press it ends.
// `modifiers` are the window's held modifier bits.
[[nodiscard]] std::optional<KeyEvent> key_event_from(const wsys::KeyEvent& event,
                                                     std::uint32_t modifiers);

}  // namespace tarn
