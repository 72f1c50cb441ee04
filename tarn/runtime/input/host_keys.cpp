#include "tarn/runtime/input/host_keys.h"

namespace tarn {

KeyHeader key_header_from(const wsys::KeyEvent& event, std::uint32_t modifiers) {
  const auto held = [&](std::uint32_t bit) -> std::uint8_t {
    return (modifiers & bit) != 0 ? 1 : 0;
  };
  return KeyHeader{held(wsys::kShift),
                   held(wsys::kControl),
                   held(wsys::kAlt),
                   held(wsys::kControl),
                   held(wsys::kLogo),
                   static_cast<std::uint8_t>(event.pressed ? 1 : 0),
                   static_cast<std::uint8_t>(event.repeat ? 1 : 0),
                   event.physical};
}

}  // namespace tarn
