#pragma once

// How a control of Morvex's own shows that the keyboard is on it. The
// runtime draws its default ring only on focusable elements without
// handlers, so every pressable control carries its own.

#include "tarn/el/el.h"

namespace morvex {

struct AppPalette;

// Wide enough to read at a glance on the cards' shadows, and held off the
// control so that its own border and fill stay visible inside.
inline constexpr float kFocusRingWidth = 2.0f;
inline constexpr float kFocusRingOffset = 2.0f;
// How far past a control's box its ring reaches: the room a clipping list
// leaves around its rows.
inline constexpr float kFocusRingReach = kFocusRingWidth + kFocusRingOffset;

// `e` with the palette's ring drawn around it, clear of its edge, while it
// holds keyboard focus.
[[nodiscard]] tarn::El with_focus_ring(tarn::El e, const AppPalette& palette);

}  // namespace morvex
