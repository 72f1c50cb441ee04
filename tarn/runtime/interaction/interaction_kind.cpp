#include "tarn/runtime/interaction/interaction_kind.h"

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
          if (!e.chain.empty()) return e.chain.front();
        }
        return std::nullopt;
      },
      event);
}

}  // namespace

std::optional<InteractionKind> interaction_kind(const InputEvent& event, bool editor_focused) {
  switch (event.index()) {
    case 1:
    case 27:
      return key_kind(editor_focused);
    case 4:
      return InteractionKind{"dismiss", Discrete, EventElement};
    case 5:
      return InteractionKind{"on_pointer_move", HoverLike, EventElement};
    case 6:
      return InteractionKind{"on_hover", HoverLike, EventElement};
    case 7:
      return InteractionKind{"on_hover_change", HoverLike, EventElement};
    case 16:
      return InteractionKind{"on_press", Discrete, EventElement};
    case 17:
      return InteractionKind{"on_double_press", Discrete, EventElement};
    case 18:
      return InteractionKind{"on_middle_press", Discrete, EventElement};
    case 19:
      return InteractionKind{"on_link", Discrete, EventElement};
    case 20:
      return InteractionKind{"on_link_secondary", Discrete, EventElement};
    case 21:
      return InteractionKind{"on_secondary_press", Discrete, EventElement};
    case 22:
    case 23:
      return InteractionKind{"on_drag", Continuous, EventElement};
    case 24:
      return InteractionKind{"on_drag_start", Continuous, EventElement};
    case 25:
      return InteractionKind{"on_drag_end", Continuous, EventElement};
    case 26:
      return InteractionKind{"on_drop_files", Discrete, Window};
    case 29:
      return InteractionKind{"on_wheel", Continuous, FirstOfChain};
    case 30:
      return InteractionKind{"gesture", Continuous, FirstOfChain};
    case 31:
    case 32:
      return InteractionKind{"key_edit", Discrete, Focused};
    case 33:
      return InteractionKind{"paste", Discrete, Focused};
    default:
      return std::nullopt;
  }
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
    case Window:
      break;
  }
  return std::nullopt;
}

}  // namespace tarn
