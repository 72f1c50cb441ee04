/*
 * Combines two environment variables with the desktop theme's name into the runtime's contrast
 * palette, increased contrast and reduced motion. The runtime is marked for a commit only when one
 * of the three differs from what it holds.
 */
#include "tarn/window/contrast_settings.h"

#include <cstdlib>

#include "tarn/env_settings.h"
#include "tarn/runtime/runtime.h"

namespace tarn {

std::optional<ContrastPalette> contrast_theme_palette() {
  const char* value = std::getenv("TARN_CONTRAST");
  if (value == nullptr) return std::nullopt;
  return contrast_theme_named(value);
}

bool increase_contrast_forced() {
  return env::read_exact(std::getenv("TARN_INCREASE_CONTRAST"), "1");
}

std::optional<ContrastPalette> system_contrast_palette(std::string_view theme_name) {
  // A TARN_CONTRAST value that names no theme gives none here, so the desktop's theme still
  // decides.
  if (auto forced = contrast_theme_palette()) return forced;
  if (theme_name == "HighContrast") return contrast_theme_named("desert");
  if (theme_name == "HighContrastInverse") return contrast_theme_named("nightsky");
  return std::nullopt;
}

bool apply_desktop_look(Runtime& runtime, std::string_view theme_name, bool animations_off) {
  bool changed = false;
  const auto palette = system_contrast_palette(theme_name);
  if (palette != runtime.window.contrast_palette) {
    runtime.window.contrast_palette = palette;
    changed = true;
  }
  // A palette implies increased contrast: "HighContrast" sets it even with TARN_INCREASE_CONTRAST
  // unset.
  const bool increase = increase_contrast_forced() || palette.has_value();
  if (increase != runtime.window.increase_contrast) {
    runtime.window.increase_contrast = increase;
    changed = true;
  }
  const std::uint8_t reduced = animations_off ? 1 : 0;
  if (reduced != runtime.motion.reduced_motion) {
    runtime.motion.reduced_motion = reduced;
    changed = true;
  }
  if (changed) runtime.commit.dirty = 1;
  return changed;
}

}  // namespace tarn
