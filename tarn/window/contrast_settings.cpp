#include "tarn/window/contrast_settings.h"

#include <cstdlib>

#include "tarn/env_settings.h"

namespace tarn {

std::optional<ContrastPalette> contrast_theme_palette() {
  const char* value = std::getenv("TARN_CONTRAST");
  if (value == nullptr) return std::nullopt;
  return contrast_theme_named(value);
}

bool increase_contrast_forced() {
  return env::read_exact(std::getenv("TARN_INCREASE_CONTRAST"), "1");
}

}  // namespace tarn
