#pragma once

// The developer's way to force a contrast theme and the wish for more
// contrast without changing the system's settings.

#include <optional>
#include <string_view>

#include "tarn/runtime/window_link/contrast_palette.h"

namespace tarn {

class Runtime;

// The theme TARN_CONTRAST names; none when it is unset or names none.
[[nodiscard]] std::optional<ContrastPalette> contrast_theme_palette();
// TARN_INCREASE_CONTRAST is exactly "1".
[[nodiscard]] bool increase_contrast_forced();

// The palette in effect: the forced theme, else the desktop's. X11 names a
// theme rather than publishing colours: "HighContrast" takes the desert
// table, "HighContrastInverse" the night-sky one.
[[nodiscard]] std::optional<ContrastPalette> system_contrast_palette(std::string_view theme_name);

// The runtime's contrast records and reduced motion, as the desktop's look
// gives them; true when one changed (the runtime then commits again).
bool apply_desktop_look(Runtime& runtime, std::string_view theme_name, bool animations_off);

}  // namespace tarn
