#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "tarn-core/color.h"
#include "tarn/el/el.h"
#include "tarn/runtime/window_link/caption_state.h"

namespace tarn {

// The glyph of a caption button in device pixels: a box of `side` centred
// in the button, drawn with strokes `stroke` wide.
struct CaptionGlyph {
  float left = 0.0f;
  float top = 0.0f;
  float side = 0.0f;
  float stroke = 0.0f;
};
[[nodiscard]] CaptionGlyph caption_glyph(float width, float height, float device_scale,
                                         float glyph_scale);

[[nodiscard]] std::string_view caption_button_key(CaptionButton button);
[[nodiscard]] std::string_view caption_button_label(CaptionButton button, bool maximised);

// The glyph and background colours of a button in the caption's state;
// the background is none when its alpha is 0.
struct CaptionColors {
  Color glyph;
  Color background;
};
[[nodiscard]] CaptionColors caption_button_colors(const CaptionState& state, CaptionButton button,
                                                  Color glyph);

// One caption button, `width` by `height` logical pixels; its press asks
// the window to minimise, to maximise or restore, or to close.
[[nodiscard]] El caption_button(const CaptionState& state, CaptionButton button, Color glyph,
                                float width, float height, float device_scale, float glyph_scale);

// The buttons of the given kinds, in their order, each `width` by `height`
// logical pixels at the window's scale.
[[nodiscard]] std::vector<El> caption_button_elements(const CaptionState& state,
                                                      std::span<const CaptionButton> kinds,
                                                      Color glyph, float width, float height,
                                                      float scale);

// The caption row ("tarn-caption") of a window with a custom frame, at the
// top right: minimise, maximise and close, or close alone.
[[nodiscard]] El caption_row(const CaptionState& state, Color glyph, float scale);

// A button's width in logical pixels: 46 whole window pixels.
[[nodiscard]] float caption_button_width(float scale);

// How many buttons the caption shows.
[[nodiscard]] std::uint32_t caption_button_count(const CaptionState& state);

}  // namespace tarn
