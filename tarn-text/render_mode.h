#pragma once

#include <cstdint>

namespace tarn {

// How the text context rasterises and weights glyphs. The values are the
// bytes a mode has in mask keys and frame keys.
enum class TextRenderMode : std::uint8_t {
  // The own rasteriser's hinted grey masks, darkened, without contrast.
  Grey = 0,
  // The same without darkening, weighted by a contrast pair of its own.
  GreyContrast = 1,
  // The system rasteriser's coverage averaged to grey; without a system
  // rasteriser the own one draws it as the plain grey modes do.
  SystemGrey = 2,
  // Masks filled from outlines, hinted and darkened, without contrast.
  OutlineHinted = 3,
  // Masks filled from outlines, hinted where the font asks for it: the
  // mode a new context starts in.
  Outline = 4,
  // Outline glyphs drawn by their exact coverage in the renderer.
  OutlineExact = 5,
  // Masks filled from auto-hinted outlines.
  OutlineAutoHinted = 6,
  // Auto-hinted outlines placed on whole pixels.
  OutlineAutoHintedWhole = 7,
  // Asks for the own per-channel masks, falling back to `Outline`.
  PerChannel = 8,
  // Asks for the system rasteriser's per-channel masks, falling back to
  // `SystemGrey`.
  SystemPerChannel = 9,
};

// The modes that ask for per-channel text wherever the window allows it
// and settle on a grey mode where it does not.
[[nodiscard]] constexpr bool is_automatic(TextRenderMode mode) {
  return mode == TextRenderMode::PerChannel || mode == TextRenderMode::SystemPerChannel;
}

// The modes whose masks are filled from outline records on a quarter grid.
[[nodiscard]] constexpr bool fills_from_outlines(TextRenderMode mode) {
  return mode >= TextRenderMode::OutlineHinted && mode <= TextRenderMode::PerChannel;
}

// The modes the system rasteriser draws when it can be had.
[[nodiscard]] constexpr bool uses_system_rasteriser(TextRenderMode mode) {
  return mode == TextRenderMode::SystemGrey || mode == TextRenderMode::SystemPerChannel;
}

}  // namespace tarn
