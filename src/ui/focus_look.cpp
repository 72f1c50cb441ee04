/*
 * Draws the focus ring at the shared width and offset, in the palette's colour.
 */
#include "src/ui/focus_look.h"

#include "src/palette.h"

namespace morvex {
tarn::El with_focus_ring(tarn::El e, const AppPalette& palette) {
  return std::move(e).focus_ring(kFocusRingWidth, kFocusRingOffset, palette.ring);
}

}  // namespace morvex
