#pragma once

// Where keyboard focus lies in a developer playground: its stages (keyed
// "playground-stage-" and a number), its side panel ("playground-side"),
// its slots ("playground-slot-…") and its filter field.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarn {

class AppHooks;
struct FocusRecord;
struct RetainedNode;
struct RetainedTree;

// What the playground's focus reports read and move: the retained tree,
// the window's focus, and the commit's dirty flag a feed's answer raises.
struct PlaygroundFocusCx {
  const RetainedTree& tree;
  FocusRecord& focus;
  std::uint8_t& dirty;
};

// "playground-stage-" followed by a decimal number that fits in 32 bits
// unsigned, with an optional leading "+".
[[nodiscard]] bool is_stage_key(std::string_view key);

// Offers the focused element to the driver's gate and, unless the gate
// takes it, tells the feed the focus zone.
void classify_playground_focus(const PlaygroundFocusCx& cx, AppHooks& hooks);

// What a developer driver is told of focus: that it moved (with the
// reason), and whether a playground slot holds it.
void notify_focus_moved(const PlaygroundFocusCx& cx, AppHooks& hooks, std::uint8_t reason);
void notify_slot_focus(const PlaygroundFocusCx& cx, AppHooks& hooks);

// A navigation key bracketed for the driver: the focus a key loses is put
// back unless it lay inside a stage.
bool navigate_with_feed(const PlaygroundFocusCx& cx, AppHooks& hooks,
                        const std::function<bool()>& navigate);

// The path of the first node keyed exactly "playground-filter".
[[nodiscard]] std::optional<std::string> playground_filter_path(
    std::span<const RetainedNode> nodes);

}  // namespace tarn
