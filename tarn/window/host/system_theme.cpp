/*
 * Picks the theme a window opens in and stores a theme in the runtime as a byte, 1 for dark and 0
 * for light.
 */
#include "tarn/window/host/system_theme.h"

#include "tarn/runtime/runtime.h"

namespace tarn {

std::optional<Appearance> opening_appearance(std::optional<Appearance> override,
                                             std::optional<bool> desktop_dark) {
  if (override) return override;
  if (!desktop_dark) return std::nullopt;
  return *desktop_dark ? Appearance::Dark : Appearance::Light;
}

bool set_runtime_appearance(Runtime& runtime, Appearance appearance) {
  const std::uint8_t flag = appearance == Appearance::Dark ? 1 : 0;
  // Setting the same theme again leaves the dirty mark untouched.
  if (runtime.metrics.builder_flag == flag) return false;
  runtime.metrics.builder_flag = flag;
  runtime.commit.dirty = 1;
  return true;
}

}  // namespace tarn
