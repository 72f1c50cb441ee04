#pragma once

#include <cstdint>

namespace tarn {

// The room the caption of a custom-framed window takes, in logical pixels:
// the caption buttons sit in the trailing inset.
struct CaptionInsets {
  float leading = 0.0f;
  float trailing = 0.0f;
  float height = 0.0f;
  friend bool operator==(const CaptionInsets&, const CaptionInsets&) = default;
};

// Where the pointer is on the caption buttons. `PressLike` is drawn as a
// press would be but never set by the window itself.
enum class CaptionPointer : std::uint8_t {
  PressedAway = 0,
  Pressed = 1,
  None = 2,
  Hovered = 3,
  PressLike = 4,
};

enum class CaptionButton : std::uint8_t { Minimise = 0, Maximise = 1, Close = 2 };

struct CaptionButtonState {
  CaptionPointer kind = CaptionPointer::None;
  CaptionButton button = CaptionButton::Minimise;
  // With the pointer on none of them, which button it left does not matter.
  friend bool operator==(const CaptionButtonState& a, const CaptionButtonState& b) {
    if (a.kind == CaptionPointer::None && b.kind == CaptionPointer::None) return true;
    return a.kind == b.kind && a.button == b.button;
  }
};

// The native window's caption as the runtime mirrors it. `direction` 0:
// the window has a custom frame, its buttons at the top right; 2: the
// window has no caption of the framework's own.
struct CaptionState {
  float height = 0.0f;
  CaptionButtonState buttons;
  bool maximised = false;
  bool minimise_box = true;
  bool maximise_box = true;
  bool no_full_caption = false;
  std::uint8_t direction = 2;
  friend bool operator==(const CaptionState&, const CaptionState&) = default;
};

}  // namespace tarn
