#pragma once

// What every stage of a key press's routing works with, and the questions
// the stages ask of the tree alike.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarn/states/handler_cx.h"
#include "tarn/states/key.h"

namespace tarn {

class AppHooks;
struct KeyCx;
struct Behaviour;
struct RetainedNode;

// Where focus is trapped: one byte per node, 1 inside; none without a modal.
using ModalMask = std::optional<std::vector<std::uint8_t>>;

// One key press on its way through the routing.
struct KeyRoute {
  const KeyCx& in;
  AppHooks& hooks;
  const KeyEvent& key;
  bool repeat = false;
  HandlerCx& cx;
  // Whether focus showed before the key: with it hidden, the first arrow or
  // activation key on a menu or list item only shows where focus is.
  bool focus_was_visible = false;
};

// Whether the widget kit marked the node as a menu or list item.
[[nodiscard]] bool has_marker(const RetainedNode& node);

[[nodiscard]] bool is_text_field(const RetainedNode& node);

// Whether the node can take focus now: focusable, shown, enabled and
// inside the open modal.
[[nodiscard]] bool can_focus(const std::vector<RetainedNode>& nodes, std::uint32_t index,
                             const ModalMask& modal);

// The composite (list, tree, grid, menu, listbox) whose items include the node.
[[nodiscard]] std::optional<std::uint32_t> composite_of(std::span<const RetainedNode> nodes,
                                                        std::uint32_t index);

// "Plain" allows shift: none of control, alt, command and super is held.
[[nodiscard]] inline bool plain(const KeyEvent& key) {
  return !key.control && !key.alt && !key.meta;
}

// Space as the window reports it: a text key of one blank.
[[nodiscard]] inline bool is_space(const KeyEvent& key) {
  return key.key.kind == Key::Kind::Text && key.key.text == " ";
}

// Moves focus to the node with the ring on and asks for it to be shown.
void focus_with_ring(KeyRoute& route, std::uint32_t index);

}  // namespace tarn
