#pragma once

#include "tarn/shortcuts/shortcut_machine.h"

namespace tarn {

// The X11 engine: chords grabbed on the root window over a connection of
// its own, whose thread hands each press to the activation.
[[nodiscard]] std::expected<std::unique_ptr<ShortcutEngine>, ShortcutError> make_x_shortcut_engine(
    ShortcutActivation activation);

}  // namespace tarn
