/*
 * Turns a key on the focused element into slider steps or a move among the items of its composite.
 * composite_keys collects the focusable items, finds the focused one among them, lets target_of
 * choose a position in that list and moves focus there, pressing the item where moving means
 * choosing. Positions count within the item list, not the tree. False leaves the key to others,
 * and a handler runs only once the key is known to be consumed.
 */
#include "tarn/runtime/input/composite_keys.h"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <string_view>

#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/focus/modal_record.h"
#include "tarn/runtime/focus/typeahead.h"
#include "tarn/runtime/input/key_cx.h"
#include "tarn/runtime/input/stage_queries.h"
#include "tarn/runtime/motion/motion_clock.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

// Page moves tolerate half a point of overflow.
constexpr float kPageSlack = 0.5f;

bool one_of(std::string_view role, std::initializer_list<std::string_view> roles) {
  return std::ranges::find(roles, role) != roles.end();
}

// Which way a key moves among a composite's items: -1 back, 1 on, 0 not
// at all. Vertical composites take Up and Down only.
int arrow_step(Key::Kind kind, std::string_view role, bool right_to_left) {
  // A grid is not vertical, so all four arrows move in it, each by one item.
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

std::vector<std::uint32_t> items_of(const RetainedTree& tree, const ModalRecord& modal,
                                    std::uint32_t composite) {
  const std::vector<RetainedNode>& nodes = tree.nodes;
  std::vector<std::uint32_t> items;
  // Walking up from the composite's own index gives the items in tree order and relies on
  // descendants being stored after it.
  for (std::uint32_t i = composite + 1; i < nodes.size(); ++i)
    if (composite_of(nodes, i) == composite && can_focus(nodes, i, modal.mask)) items.push_back(i);
  return items;
}

float top_of(const RetainedNode& node) {
  return node.laid_rect[1];
}
float bottom_of(const RetainedNode& node) {
  return node.laid_rect[3];
}

float viewport_of(const std::vector<RetainedNode>& nodes, std::uint32_t item) {
  for (std::optional<std::uint32_t> at = nodes[item].parent; at; at = nodes[*at].parent) {
    const RetainedNode& node = nodes[*at];
    if (node.semantics && (*node.semantics)->scroll != ScrollSetting::None) return node.size.y;
  }
  // With no scrolling ancestor everything fits, so a page key runs to the first or last item.
  return std::numeric_limits<float>::infinity();
}

// Tabs and radio buttons are chosen by moving to them, as is every item of
// a composite that follows focus.
void move_to_item(KeyRoute& route, std::uint32_t composite, std::uint32_t item) {
  const std::vector<RetainedNode>& nodes = route.in.tree.nodes;
  const Behaviour* group = behaviour_of(nodes[composite]);
  const bool presses =
      one_of(nodes[item].role, {"tab", "radio"}) || (group != nullptr && group->follow_focus != 0);
  // Taken out by value before focus moves, so the press below does not read the node again.
  const std::optional<SharedStateFn<void(HandlerCx&)>> press =
      presses ? nodes[item].handler_slots().on_press : std::nullopt;
  focus_with_ring(route, item);
  if (press) (**press)(route.hooks.state_handle(), route.cx);
}

bool is_blank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

std::optional<std::size_t> target_of(KeyRoute& route, std::uint32_t composite,
                                     std::span<const std::uint32_t> items, std::size_t p) {
  const std::vector<RetainedNode>& nodes = route.in.tree.nodes;
  const std::string_view role = nodes[composite].role;
  const Key& key = route.key.key;
  const std::size_t n = items.size();
  switch (key.kind) {
    case Key::Kind::Home:
      return 0;
    case Key::Kind::End:
      return n - 1;
    case Key::Kind::PageUp:
    case Key::Kind::PageDown:
      if (!one_of(role, {"menu", "listbox"})) return std::nullopt;
      return page_item_target(nodes, items, p, key.kind == Key::Kind::PageDown);
    case Key::Kind::Text: {
      // Blank text, a space included, is not searched for and stays unconsumed.
      if (!takes_typeahead(role) || is_blank(key.text)) return std::nullopt;
      return typeahead_find(route.in.focus_state, nodes, items, static_cast<std::uint32_t>(p),
                            key.text.view(), clock_now(route.in.motion));
    }
    default:
      break;
  }
  const int step = arrow_step(key.kind, role, nodes[composite].rtl);
  if (step == 0) return std::nullopt;
  // While focus does not show, the first arrow on a kit item shows it: on
  // the item itself, or going back from an item that is not the current
  // one, on the last.
  if (!route.focus_was_visible && has_marker(nodes[items[p]])) {
    const Behaviour* b = behaviour_of(nodes[items[p]]);
    // With five items and unseen focus on item 2, unselected, Down stays on 2 and Up goes to 4.
    return step > 0 || (b != nullptr && b->selected != 0) ? p : n - 1;
  }
  // These stop at their ends while other composites wrap: among 4 items, Down from 3 stays in a
  // list but gives (3 + 1) % 4 = 0 in a menu. Up adds n before taking 1, since p is unsigned and
  // must not drop below 0.
  if (one_of(role, {"list", "tree", "grid"}))
    return step < 0 ? (p == 0 ? std::size_t{0} : p - 1) : std::min(p + 1, n - 1);
  return step < 0 ? (p + n - 1) % n : (p + 1) % n;
}

}  // namespace

bool slider_keys(KeyRoute& route, std::uint32_t focused) {
  const RetainedNode& node = route.in.tree.nodes[focused];
  const Behaviour* b = behaviour_of(node);
  if (b == nullptr || !b->on_step || route.key.shift) return false;
  std::int32_t steps = 0;
  switch (route.key.key.kind) {
    case Key::Kind::Left:
      steps = node.rtl ? 1 : -1;
      break;
    case Key::Kind::Right:
      steps = node.rtl ? -1 : 1;
      break;
    case Key::Kind::Up:
      steps = 1;
      break;
    case Key::Kind::Down:
      steps = -1;
      break;
    case Key::Kind::PageUp:
      // A page key counts as ten arrow steps; the handler gets only the signed count.
      steps = 10;
      break;
    case Key::Kind::PageDown:
      steps = -10;
      break;
    default:
      return false;
  }
  // Copied so that the call does not go through `b` into a tree the handler may change.
  const SharedStateFn<void(std::int32_t)> step = *b->on_step;
  (*step)(route.hooks.state_handle(), steps);
  return true;
}

bool composite_keys(KeyRoute& route, std::uint32_t focused) {
  const KeyCx& in = route.in;
  if (is_text_field(in.tree.nodes[focused])) return false;
  const std::optional<std::uint32_t> composite = composite_of(in.tree.nodes, focused);
  if (!composite) return false;
  const std::vector<std::uint32_t> items = items_of(in.tree, in.modal, *composite);
  const auto at = std::ranges::find(items, focused);
  // Past this check `items` holds at least the focused one, which the n - 1 and modulo arithmetic
  // of target_of needs.
  if (at == items.end()) return false;
  const std::optional<std::size_t> target =
      target_of(route, *composite, items, static_cast<std::size_t>(at - items.begin()));
  if (!target) return false;
  // Typed letters keep the search going; any other key that moves ends it.
  if (route.key.key.kind != Key::Kind::Text) typeahead_clear(route.in.focus_state);
  move_to_item(route, *composite, items[*target]);
  return true;
}

// Grows the span from the current item's near edge until one more item would overflow the
// viewport. With items 20 high and a viewport of 100, Page Down from item 0 stops at item 4, whose
// bottom is 100; item 5 would need 120 against a room of 100.5.
std::size_t page_item_target(const std::vector<RetainedNode>& nodes,
                             std::span<const std::uint32_t> items, std::size_t p, bool down) {
  const std::size_t last = items.size() - 1;
  const std::size_t one = down ? std::min(p + 1, last) : (p == 0 ? 0 : p - 1);
  const RetainedNode& current = nodes[items[p]];
  const float room = viewport_of(nodes, items[p]) + kPageSlack;
  if (bottom_of(current) - top_of(current) > room) return one;
  std::size_t q = p;
  if (down) {
    while (q < last && bottom_of(nodes[items[q + 1]]) - top_of(current) <= room)
      ++q;
  } else {
    while (q > 0 && bottom_of(current) - top_of(nodes[items[q - 1]]) <= room)
      --q;
  }
  // No neighbour fitted, so the move is still one item, or none at the end.
  return q == p ? one : q;
}

}  // namespace tarn
