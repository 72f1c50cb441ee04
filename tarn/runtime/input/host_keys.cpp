/*
 * Turns the window system's modifier bits and key event into bytes of 0 or 1; key headers take
 * their modifiers from the same conversion that serves the bits alone.
 */
#include "tarn/runtime/input/host_keys.h"

namespace tarn {

ModifierBytes modifier_bytes_from(std::uint32_t modifiers) {
  const auto held = [&](std::uint32_t bit) -> std::uint8_t {
    return (modifiers & bit) != 0 ? 1 : 0;
  };
  // Filled by position: Control held alone gives 0, 1, 0, 1, 0, its own byte and the command byte.
  return ModifierBytes{held(wsys::kShift), held(wsys::kControl), held(wsys::kAlt),
                       held(wsys::kControl), held(wsys::kLogo)};
}

KeyHeader key_header_from(const wsys::KeyEvent& event, std::uint32_t modifiers) {
  const ModifierBytes m = modifier_bytes_from(modifiers);
  return KeyHeader{m.shift,
                   m.control,
                   m.alt,
                   m.command,
                   m.super_key,
                   static_cast<std::uint8_t>(event.pressed ? 1 : 0),
                   static_cast<std::uint8_t>(event.repeat ? 1 : 0),
                   event.physical};
}

}  // namespace tarn
