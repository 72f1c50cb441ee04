#pragma once

// The developer's way to force a contrast theme and the wish for more
// contrast without changing the system's settings.

#include <optional>

#include "tarn/runtime/platform/contrast_palette.h"

namespace tarn {

// The theme TARN_CONTRAST names; none when it is unset or names none.
[[nodiscard]] std::optional<ContrastPalette> contrast_theme_palette();
// TARN_INCREASE_CONTRAST is exactly "1".
[[nodiscard]] bool increase_contrast_forced();

}  // namespace tarn
