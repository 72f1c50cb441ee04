#pragma once

// Where keyboard focus lies in a developer playground: its stages (keyed
// "playground-stage-" and a number), its side panel ("playground-side"),
// its slots ("playground-slot-…") and its filter field.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarn {

class AppHooks;
class Runtime;
struct RetainedNode;

// "playground-stage-" followed by a decimal number that fits in 32 bits
// unsigned, with an optional leading "+".
[[nodiscard]] bool is_stage_key(std::string_view key);

// Offers the focused element to the driver's gate and, unless the gate
// takes it, tells the feed the focus zone.
void classify_playground_focus(Runtime& runtime, AppHooks& hooks);

// The path of the first node keyed exactly "playground-filter".
[[nodiscard]] std::optional<std::string> playground_filter_path(
    std::span<const RetainedNode> nodes);

}  // namespace tarn
