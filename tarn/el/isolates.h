#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "tarn/el/records.h"

namespace tarn {

// Wraps the requested isolates and the inline spans without payload in
// Unicode isolate controls (UAX #9, section 2.4), so their text keeps its own
// direction; the controls are recorded as hidden ranges and every stored
// range moves with the text.
void wrap_isolates(TextSpec& spec);

// A byte range of the text before `isolates` were inserted, on the text
// after: inside an isolate it stays inside its controls, around a whole
// isolate it takes the controls in.
std::pair<std::uint32_t, std::uint32_t> remap_for_isolates(std::span<const IsolateRequest> isolates,
                                                           std::uint32_t a, std::uint32_t b);

}  // namespace tarn
