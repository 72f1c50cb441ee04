#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "tarn/runtime/interaction/input_event.h"

namespace tarn {

enum class InteractionClass : std::uint8_t { HoverLike = 1, Continuous = 2, Discrete = 3 };

// Where a traced interaction happened: the event's own element, the focused
// element, the first element of the event's chain, or the window itself.
enum class InteractionTarget : std::uint8_t { EventElement, Focused, FirstOfChain, Window };

// The name the interaction trace gives an event.
struct InteractionKind {
  std::string_view name;
  InteractionClass kind_class = InteractionClass::Discrete;
  InteractionTarget target = InteractionTarget::Window;
};

// The kind of an event, or none for kinds the trace leaves out; key kinds
// are named "key_edit" while a text editor holds the focus.
[[nodiscard]] std::optional<InteractionKind> interaction_kind(const InputEvent& event,
                                                              bool editor_focused);

// The key the interaction is traced against, or none for the window.
[[nodiscard]] std::optional<std::string_view> interaction_target_key(
    const InputEvent& event, InteractionTarget target, std::optional<std::string_view> focused);

}  // namespace tarn
