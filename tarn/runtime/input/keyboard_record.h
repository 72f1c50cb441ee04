#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tarn/runtime/input/ime.h"
#include "tarn/runtime/input/modifier_state.h"
#include "tarn/states/key.h"

namespace tarn {

// The keyboard as the runtime last heard it: the modifiers held, text
// waiting for the next frame, the key a repeat is checked against, and the
// input method's mirror.
struct KeyboardRecord {
  std::optional<std::string> pending_key_text;
  std::uint32_t modifiers = 0;
  std::uint8_t modifiers_companion = 0;
  std::uint8_t modifier_reset = 0;
  std::optional<KeyEvent> repeat_check_key;
  ModifierState modifier_keys;
  ImeMirror ime_mirror;
};

}  // namespace tarn
