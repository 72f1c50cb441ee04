#pragma once

// The application icon of every Morvex window.

#include <cstdint>
#include <span>

#include "base/result.h"

namespace morvex {

// Decodes a PNG and stores it, resampled to the small and the large window
// icon, in the process-wide icon slot. Fails with "set_app_icon: " and the
// decoder's message; the slot is then unchanged.
base::Result<void> set_app_icon(std::span<const uint8_t> png);

// Sets the icon stored in the program; a failure is printed to standard
// error ("app icon unavailable: …") and the program goes on.
void install_app_icon();

}  // namespace morvex
