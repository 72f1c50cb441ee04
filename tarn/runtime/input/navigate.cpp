#include "tarn/runtime/input/navigate.h"

#include <algorithm>

#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/queries/focus_queries.h"
#include "tarn/runtime/runtime.h"

namespace tarn {
namespace {

const Behaviour* behaviour_of(const RetainedNode& node) {
  return node.semantics && (*node.semantics)->behaviour ? &**(*node.semantics)->behaviour : nullptr;
}

bool is_text_field(const RetainedNode& node) {
  return node.semantics && (*node.semantics)->edit_field;
}

std::int32_t tab_index_of(const RetainedNode& node) {
  const Behaviour* b = behaviour_of(node);
  return b ? b->tab_index : 0;
}

bool inside_modal(const ModalMask& modal, std::uint32_t index) {
  return !modal || (index < modal->size() && (*modal)[index] != 0);
}

bool can_stop(std::span<const RetainedNode> nodes, std::uint32_t i, const ModalMask& modal) {
  const RetainedNode& node = nodes[i];
  if (node.detached || !(node.size.x > 0.0f && node.size.y > 0.0f)) return false;
  if (!is_focusable(nodes, i) || tab_index_of(node) < 0 || !inside_modal(modal, i)) return false;
  return ancestors_visible({nodes.begin(), nodes.end()}, i);
}

std::optional<std::uint32_t> composite_of(std::span<const RetainedNode> nodes, std::uint32_t i) {
  for (std::optional<std::uint32_t> at = nodes[i].parent; at; at = nodes[*at].parent)
    if (is_composite_role(nodes, *at)) return at;
  return std::nullopt;
}

bool within(std::span<const RetainedNode> nodes, std::uint32_t i, std::uint32_t ancestor) {
  for (std::optional<std::uint32_t> at = i; at; at = nodes[*at].parent)
    if (*at == ancestor) return true;
  return false;
}

// "Plain" allows shift: none of control, alt, command and super is held.
bool plain(const KeyEvent& key) {
  return !key.control && !key.alt && !key.meta;
}

bool is_navigation_key(Key::Kind kind) {
  switch (kind) {
    case Key::Kind::Left:
    case Key::Kind::Right:
    case Key::Kind::Up:
    case Key::Kind::Down:
    case Key::Kind::Home:
    case Key::Kind::End:
    case Key::Kind::PageUp:
    case Key::Kind::PageDown:
    case Key::Kind::Tab:
      return true;
    default:
      return false;
  }
}

class Navigation {
 public:
  Navigation(Runtime& runtime, AppHooks& hooks, const KeyEvent& key, bool repeat, HandlerCx& cx)
      : rt_(runtime), hooks_(hooks), key_(key), repeat_(repeat), cx_(cx) {}

  bool run() {
    // A modifier reaches the application only through the key-up and
    // modifier routing, which comes with the key-up pairing.
    if (key_.key.kind == Key::Kind::Modifier) return false;
    const std::optional<std::uint32_t> focused = rt_.focused_element();
    if (plain(key_) && is_navigation_key(key_.key.kind)) rt_.focus_state.focus.focus_visible = 1;
    if (!focused && app_key()) return true;
    if (plain(key_) && plain_keys(focused)) return true;
    return focused && app_key();
  }

 private:
  bool app_key() { return hooks_.has_key() && hooks_.key(key_, cx_); }

  bool plain_keys(std::optional<std::uint32_t> focused) {
    switch (key_.key.kind) {
      case Key::Kind::Tab:
        return tab(focused);
      case Key::Kind::Escape:
        return modal_escape();
      case Key::Kind::Enter:
      case Key::Kind::Text:
        return activate(focused);
      default:
        return false;
    }
  }

  bool tab(std::optional<std::uint32_t> focused) {
    const std::vector<std::uint32_t> sequence =
        tab_sequence(rt_.tree.nodes, focused, rt_.modal.mask);
    const std::optional<std::uint32_t> stop = next_tab_stop(sequence, focused, key_.shift);
    if (!stop) return rt_.modal.trap_root.has_value();
    const std::string& path = rt_.tree.nodes[*stop].path;
    rt_.focus_set(path, 1);
    cx_.push_reveal(path);
    return true;
  }

  // Escape in an open modal dismisses it; a modal root without a dismiss
  // handler keeps the key, so it never closes what lies under the modal.
  bool modal_escape() {
    if (!rt_.modal.trap_root) return false;
    if (repeat_) return true;
    const RetainedNode& root = rt_.tree.nodes[*rt_.modal.trap_root];
    const auto& dismiss = root.handler_slots().dismiss;
    if (!dismiss || root.handler_slots().dismiss_mode == DismissMode::Empty) return true;
    rt_.focus_set(std::nullopt, rt_.focus_state.focus.focus_visible);
    const auto held = *dismiss;
    (*held)(hooks_.state_handle(), cx_);
    return true;
  }

  // Space, and Enter on an element that takes activation keys, press the
  // focused element; fields keep both for their text.
  bool activate(std::optional<std::uint32_t> focused) {
    if (!focused) return false;
    const bool space = key_.key.kind == Key::Kind::Text && key_.key.text == " ";
    if (!space && key_.key.kind != Key::Kind::Enter) return false;
    const RetainedNode& node = rt_.tree.nodes[*focused];
    if (is_text_field(node) || !is_focusable(rt_.tree.nodes, *focused)) return false;
    const auto& press = node.handler_slots().on_press;
    if (!press) return false;
    if (repeat_) return true;
    const auto held = *press;
    (*held)(hooks_.state_handle(), cx_);
    return true;
  }

  Runtime& rt_;
  AppHooks& hooks_;
  const KeyEvent& key_;
  bool repeat_;
  HandlerCx& cx_;
};

}  // namespace

std::vector<std::uint32_t> tab_sequence(std::span<const RetainedNode> nodes,
                                        std::optional<std::uint32_t> focused,
                                        const ModalMask& modal) {
  std::vector<std::uint32_t> stops;
  for (std::uint32_t i = 0; i < nodes.size(); ++i)
    if (can_stop(nodes, i, modal)) stops.push_back(i);
  // A composite is one stop: its focused item, else its first item.
  std::erase_if(stops, [&](std::uint32_t i) {
    const std::optional<std::uint32_t> composite = composite_of(nodes, i);
    if (!composite) return false;
    if (focused && within(nodes, *focused, *composite)) return i != *focused;
    const auto first = std::ranges::find_if(
        stops, [&](std::uint32_t s) { return composite_of(nodes, s) == composite; });
    return *first != i;
  });
  std::ranges::stable_sort(stops, [&](std::uint32_t a, std::uint32_t b) {
    return focus_order_less(tab_index_of(nodes[a]), a, tab_index_of(nodes[b]), b);
  });
  return stops;
}

std::optional<std::uint32_t> next_tab_stop(std::span<const std::uint32_t> sequence,
                                           std::optional<std::uint32_t> focused, bool back) {
  if (sequence.empty()) return std::nullopt;
  const std::size_t n = sequence.size();
  if (!focused) return back ? sequence.back() : sequence.front();
  const auto at = std::ranges::find(sequence, *focused);
  if (at != sequence.end()) {
    const auto p = static_cast<std::size_t>(at - sequence.begin());
    return sequence[back ? (p + n - 1) % n : (p + 1) % n];
  }
  // Focus on a node outside the sequence: the nearest stop after it (or
  // before it) in tree order.
  if (back) {
    const auto before = std::find_if(sequence.rbegin(), sequence.rend(),
                                     [&](std::uint32_t s) { return s < *focused; });
    return before != sequence.rend() ? *before : sequence.back();
  }
  const auto after = std::ranges::find_if(sequence, [&](std::uint32_t s) { return s > *focused; });
  return after != sequence.end() ? *after : sequence.front();
}

bool focus_navigate(Runtime& runtime, AppHooks& hooks, const KeyEvent& key, bool repeat,
                    HandlerCx& cx) {
  return Navigation(runtime, hooks, key, repeat, cx).run();
}

}  // namespace tarn
