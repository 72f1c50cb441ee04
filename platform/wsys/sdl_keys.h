#pragma once

#include <cstdint>

#include "platform/wsys/events.h"

namespace wsys {

// The UI Events `code` number of an SDL scancode (`SDL_Scancode`), numbered
// Backquote 0 … F35 193; kUnidentifiedKey for a scancode without one.
[[nodiscard]] std::uint8_t physical_key_for_scancode(int scancode);

// The logical key of an SDL key code (`SDL_Keycode`): a named key by its
// UI Events `key` value, the character of a printable key, or unidentified.
[[nodiscard]] LogicalKey logical_key_for_keycode(std::int32_t keycode);

// Where the key of a scancode sits on the keyboard.
[[nodiscard]] KeyLocation key_location_for_scancode(int scancode);

}  // namespace wsys
