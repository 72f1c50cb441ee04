#pragma once

// What the set-up gives a window's runtime before its first frame: the
// application's title and the contrast settings in effect.

#include <optional>
#include <string>

#include "tarn/runtime/window_link/contrast_palette.h"

namespace tarn {

class Runtime;

struct OpeningState {
  std::string title;
  std::optional<ContrastPalette> contrast_palette;
  bool increase_contrast = false;
};

// Stores what differs from the runtime's own; a contrast that changed
// marks the runtime for a new view. A title a handler set before wins.
void set_opening_state(Runtime& runtime, OpeningState start);

}  // namespace tarn
