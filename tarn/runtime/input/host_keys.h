#pragma once

// The window system's key report in the packed form the runtime's key
// entry takes.

#include <cstdint>

#include "platform/wsys/events.h"
#include "tarn/runtime/interaction/key_report.h"

namespace tarn {

// `modifiers` are the window's held modifier bits; the command byte
// repeats Control, the platform's shortcut modifier.
[[nodiscard]] KeyHeader key_header_from(const wsys::KeyEvent& event, std::uint32_t modifiers);
// The held modifier bits alone, as a pointer press reports them.
[[nodiscard]] ModifierBytes modifier_bytes_from(std::uint32_t modifiers);

}  // namespace tarn
