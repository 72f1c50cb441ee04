#include "tarn/runtime/input/navigate.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/input/field_edit.h"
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

// Whether the node can take focus now: focusable, shown, enabled and
// inside the open modal.
bool can_focus(std::span<const RetainedNode> nodes, std::uint32_t i, const ModalMask& modal) {
  const RetainedNode& node = nodes[i];
  if (node.detached || !(node.size.x > 0.0f && node.size.y > 0.0f)) return false;
  if (!is_focusable(nodes, i) || !inside_modal(modal, i)) return false;
  return ancestors_visible({nodes.begin(), nodes.end()}, i);
}

bool can_stop(std::span<const RetainedNode> nodes, std::uint32_t i, const ModalMask& modal) {
  return tab_index_of(nodes[i]) >= 0 && can_focus(nodes, i, modal);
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

bool one_of(std::string_view role, std::initializer_list<std::string_view> roles) {
  return std::ranges::find(roles, role) != roles.end();
}

// Which way an arrow moves among a composite's items: -1 back, 1 on, 0
// not at all. Vertical composites take Up and Down only.
int arrow_step(Key::Kind kind, std::string_view role, bool right_to_left) {
  const bool vertical = one_of(role, {"menu", "listbox", "list", "tree"});
  switch (kind) {
    case Key::Kind::Up:
      return -1;
    case Key::Kind::Down:
      return 1;
    case Key::Kind::Left:
      return vertical ? 0 : (right_to_left ? 1 : -1);
    case Key::Kind::Right:
      return vertical ? 0 : (right_to_left ? -1 : 1);
    default:
      return 0;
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
    if (focused && focused_field_key(rt_, hooks_, key_, repeat_, cx_)) return true;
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
      case Key::Kind::Up:
      case Key::Kind::Down:
      case Key::Kind::Left:
      case Key::Kind::Right:
      case Key::Kind::Home:
      case Key::Kind::End:
        return focused && composite_key(*focused);
      default:
        return false;
    }
  }

  // Arrows, Home and End move among the items of the focused element's
  // composite; lists, trees and grids stop at their ends, the rest wrap.
  // An element that is no item of its composite leaves the key to others.
  bool composite_key(std::uint32_t focused) {
    const std::vector<RetainedNode>& nodes = rt_.tree.nodes;
    if (is_text_field(nodes[focused])) return false;
    const std::optional<std::uint32_t> composite = composite_of(nodes, focused);
    if (!composite) return false;
    std::vector<std::uint32_t> items;
    for (std::uint32_t i = 0; i < nodes.size(); ++i)
      if (can_focus(nodes, i, rt_.modal.mask) && composite_of(nodes, i) == composite)
        items.push_back(i);
    const auto at = std::ranges::find(items, focused);
    if (at == items.end()) return false;
    const auto n = static_cast<std::ptrdiff_t>(items.size());
    const std::ptrdiff_t p = at - items.begin();
    const std::string_view role = nodes[*composite].role;
    std::ptrdiff_t target = p;
    if (key_.key.kind == Key::Kind::Home) {
      target = 0;
    } else if (key_.key.kind == Key::Kind::End) {
      target = n - 1;
    } else {
      const int step = arrow_step(key_.key.kind, role, nodes[*composite].rtl);
      if (step == 0) return false;
      target = one_of(role, {"list", "tree", "grid"})
                   ? std::clamp(p + step, std::ptrdiff_t{0}, n - 1)
                   : (p + step + n) % n;
    }
    move_to_item(items[static_cast<std::size_t>(target)]);
    return true;
  }

  // Tabs and radio buttons are chosen by moving to them.
  void move_to_item(std::uint32_t item) {
    const RetainedNode& node = rt_.tree.nodes[item];
    const std::optional<SharedStateFn<void(HandlerCx&)>> press =
        one_of(node.role, {"tab", "radio"}) ? node.handler_slots().on_press : std::nullopt;
    rt_.focus_set(node.path, 1);
    cx_.push_reveal(node.path);
    if (press) (**press)(hooks_.state_handle(), cx_);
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
