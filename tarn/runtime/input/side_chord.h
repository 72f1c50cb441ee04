#pragma once

#include <cstdint>

#include "tarn/runtime/interaction/key_report.h"

// Control held, then the left or the right Shift, then a release: the
// chord by which a writer of mixed-direction text tells the focused field
// which way its text runs.
namespace tarn {

enum class SideChord : std::uint8_t { Left = 0, Right = 1, Idle = 2, Armed = 3 };

// Steps the chord with one key event and answers the side it completed
// (Left or Right), else Idle.
[[nodiscard]] SideChord side_chord_step(SideChord& state, KeyHeader header);

}  // namespace tarn
