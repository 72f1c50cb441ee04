#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tarn/runtime/input/edit_burst.h"
#include "tarn/runtime/input/key_up_pairing.h"
#include "tarn/runtime/input/repeat_guard.h"
#include "tarn/runtime/input/side_chord.h"
#include "tarn/runtime/interaction/ime.h"
#include "tarn/runtime/interaction/key_report.h"

namespace tarn {

// The keyboard as the runtime last heard it: the modifiers held (and the
// shift of the last modifiers change, which a text-selection press reads),
// text waiting for the next frame, the press a repeat is checked against,
// the Control+Shift side chord, the input method's mirror, and the run
// of edits the focused field takes.
struct KeyboardRecord {
  std::optional<std::string> pending_key_text;
  ModifierBytes modifiers;
  std::uint8_t shift_held = 0;
  std::uint8_t modifier_reset = 0;
  std::optional<RememberedPress> repeat_guard;
  SideChord side_chord = SideChord::Idle;
  ImeMirror ime_mirror;
  KeyUpPairing key_up;
  EditBurst edit_burst;
};

}  // namespace tarn
