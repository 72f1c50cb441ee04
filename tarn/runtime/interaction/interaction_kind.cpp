/*
 * Sorts input events for the interaction trace and finds the text key each one is traced against.
 * interaction_kind picks a name, a class and a target; that target then goes to
 * interaction_target_key, which reads the event's path or chain or passes the focused key through.
 * Nothing is stored between the two calls. The keys are views, so whatever they were taken from
 * must outlive their use.
 */
#include "tarn/runtime/interaction/interaction_kind.h"

#include "base/overload.h"

namespace tarn {
namespace {

using enum InteractionClass;
using enum InteractionTarget;

InteractionKind key_kind(bool editor_focused) {
  return {editor_focused ? "key_edit" : "key", Discrete, Focused};
}

std::optional<std::string_view> event_element(const InputEvent& event) {
  return std::visit(
      [](const auto& e) -> std::optional<std::string_view> {
        // Tested at compile time for each event type, so one without a path member still compiles
        // and yields none. A path that does not convert to a string view also counts as absent.
        if constexpr (requires { e.path; }) {
          if constexpr (std::is_convertible_v<decltype(e.path), std::string_view>) return e.path;
        }
        return std::nullopt;
      },
      event);
}

std::optional<std::string_view> first_of_chain(const InputEvent& event) {
  return std::visit(
      [](const auto& e) -> std::optional<std::string_view> {
        if constexpr (requires { e.chain; }) {
          // Calling front on an empty chain is undefined, so an empty chain gives no key, just
          // like an event with no chain.
          if (!e.chain.empty()) return e.chain.front();
        }
        return std::nullopt;
      },
      event);
}

}  // namespace

std::optional<InteractionKind> interaction_kind(const InputEvent& event, bool editor_focused) {
  using Kind = std::optional<InteractionKind>;
  // The spelled-out return type matters: std::visit needs the same result type from every handler.
  const auto element = [](std::string_view name, InteractionClass kind_class) -> Kind {
    return InteractionKind{name, kind_class, EventElement};
  };
  // Overload resolution prefers a handler naming the exact type, so the generic one at the end
  // takes just the remaining kinds. A new event type therefore compiles without an entry here and
  // stays out of the trace.
  return std::visit(
      base::Overload{
          [&](const input::KeyboardState&) -> Kind { return key_kind(editor_focused); },
          [&](const input::Key&) -> Kind { return key_kind(editor_focused); },
          [&](const input::Dismiss&) { return element("dismiss", Discrete); },
          [&](const input::PointerMoveLocal&) { return element("on_pointer_move", HoverLike); },
          [&](const input::Hover&) { return element("on_hover", HoverLike); },
          [&](const input::HoverChange&) { return element("on_hover_change", HoverLike); },
          [&](const input::Press&) { return element("on_press", Discrete); },
          [&](const input::DoublePress&) { return element("on_double_press", Discrete); },
          [&](const input::MiddlePress&) { return element("on_middle_press", Discrete); },
          [&](const input::Link&) { return element("on_link", Discrete); },
          [&](const input::LinkSecondary&) { return element("on_link_secondary", Discrete); },
          [&](const input::SecondaryPress&) { return element("on_secondary_press", Discrete); },
          [&](const input::Drag&) { return element("on_drag", Continuous); },
          [&](const input::FrameDrag&) { return element("on_drag", Continuous); },
          [&](const input::DragStart&) { return element("on_drag_start", Continuous); },
          [&](const input::DragEnd&) { return element("on_drag_end", Continuous); },
          [](const input::FileDrop&) -> Kind {
            return InteractionKind{"on_drop_files", Discrete, Window};
          },
          [](const input::Wheel&) -> Kind {
            return InteractionKind{"on_wheel", Continuous, FirstOfChain};
          },
          [](const input::Gesture&) -> Kind {
            return InteractionKind{"gesture", Continuous, FirstOfChain};
          },
          [](const input::TextInput&) -> Kind {
            // Text input counts as an edit whatever editor_focused says; the flag changes the name
            // of the two keyboard kinds alone.
            return InteractionKind{"key_edit", Discrete, Focused};
          },
          [](const input::FinishComposition&) -> Kind {
            return InteractionKind{"key_edit", Discrete, Focused};
          },
          [](const input::Paste&) -> Kind {
            return InteractionKind{"paste", Discrete, Focused};
          },
          [](const auto&) -> Kind { return std::nullopt; },
      },
      event);
}

std::optional<std::string_view> interaction_target_key(const InputEvent& event,
                                                       InteractionTarget target,
                                                       std::optional<std::string_view> focused) {
  switch (target) {
    case EventElement:
      return event_element(event);
    case Focused:
      return focused;
    case FirstOfChain:
      return first_of_chain(event);
    // Leaves the switch for the shared return of none, so a file drop is traced without a key.
    case Window:
      break;
  }
  return std::nullopt;
}

}  // namespace tarn
