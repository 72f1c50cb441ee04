#pragma once

#include <optional>

#include "tarn/window/window_spec.h"

namespace tarn {

class Runtime;

// The theme a window opens in: the developer's appearance override, else
// the desktop's theme; none leaves the application's own.
[[nodiscard]] std::optional<Appearance> opening_appearance(std::optional<Appearance> override,
                                                           std::optional<bool> desktop_dark);

// The runtime's theme byte takes `appearance`; a change marks the runtime
// dirty. Whether it changed.
bool set_runtime_appearance(Runtime& runtime, Appearance appearance);

}  // namespace tarn
