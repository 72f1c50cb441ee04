#include "tarn/runtime/input/navigate.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/focus/focus_command.h"
#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/focus/landmark.h"
#include "tarn/runtime/focus/modal_record.h"
#include "tarn/runtime/input/composite_keys.h"
#include "tarn/runtime/input/field_edit.h"
#include "tarn/runtime/input/field_menu.h"
#include "tarn/runtime/input/focus_change.h"
#include "tarn/runtime/input/focus_cx.h"
#include "tarn/runtime/input/key_cx.h"
#include "tarn/runtime/input/page_keys.h"
#include "tarn/runtime/input/selection_clipboard.h"
#include "tarn/runtime/input/selection_stage_cx.h"
#include "tarn/runtime/input/stage_queries.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/selection_view.h"
#include "tarn/runtime/queries/links.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/selection/selection_command.h"
#include "tarn/runtime/selection/selection_pieces.h"
#include "tarn/runtime/tooling/trace_record.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/runtime/virtual_list/row_selection.h"

namespace tarn {
namespace {

std::int32_t tab_index_of(const RetainedNode& node) {
  const Behaviour* b = behaviour_of(node);
  return b ? b->tab_index : 0;
}

bool can_stop(const std::vector<RetainedNode>& nodes, std::uint32_t i, const ModalMask& modal) {
  return tab_index_of(nodes[i]) >= 0 && can_focus(nodes, i, modal);
}

bool within(std::span<const RetainedNode> nodes, std::uint32_t i, std::uint32_t ancestor) {
  for (std::optional<std::uint32_t> at = i; at; at = nodes[*at].parent)
    if (*at == ancestor) return true;
  return false;
}

// Whether the element at `path` lies inside the one at `region`.
bool path_inside(std::string_view path, std::string_view region) {
  return path.starts_with(region) && (path.size() == region.size() || path[region.size()] == '/');
}

bool bare(const KeyEvent& key) {
  return plain(key) && !key.shift;
}

bool is_function(const Key& key, std::uint8_t number) {
  return key.kind == Key::Kind::Function && key.function == number;
}

// Control+V, or Shift+Insert.
bool is_paste_chord(const KeyEvent& key) {
  const bool ctrl_v =
      chord_letter(key.key) == U'v' && key.control && !key.shift && !key.alt && !key.meta;
  const bool shift_insert =
      key.key.kind == Key::Kind::Insert && key.shift && !key.control && !key.alt && !key.meta;
  return ctrl_v || shift_insert;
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

bool is_disabled(const RetainedNode& node) {
  return node.semantics && (*node.semantics)->disabled != 0;
}

bool inside_modal(const ModalMask& modal, std::uint32_t index) {
  return !modal || (index < modal->size() && (*modal)[index] != 0);
}

// The focused element's link that holds the focus, when its text still
// has it.
std::optional<std::uint64_t> focused_link_of(const RetainedTree& tree,
                                             const FocusState& focus_state, std::uint32_t focused) {
  const std::optional<std::uint64_t> link = focus_state.focus.focused_link;
  if (!link || *link >= link_count(tree.nodes[focused])) return std::nullopt;
  return link;
}

// Enter activates the element itself when a link of its text holds the
// focus, when it has a press of its own or is an item of a composite;
// otherwise Enter goes to the default button.
bool takes_activation_keys(const RetainedTree& tree, const FocusState& focus_state,
                           std::uint32_t i) {
  const std::vector<RetainedNode>& nodes = tree.nodes;
  if (focused_link_of(tree, focus_state, i)) return true;
  if (has_marker(nodes[i])) return true;
  if (nodes[i].handler_slots().on_press && is_focusable(nodes, i)) return true;
  return composite_of(nodes, i).has_value();
}

// F6 steps between the landmarks that hold a Tab stop.
struct Region {
  std::uint32_t index = 0;
  std::uint32_t first_stop = 0;
};

std::vector<Region> regions_of(const RetainedTree& tree, const MotionState& motion,
                               std::span<const std::uint32_t> sequence) {
  const std::vector<RetainedNode>& nodes = tree.nodes;
  std::vector<Region> regions;
  for (std::uint32_t i = 0; i < nodes.size(); ++i) {
    const RetainedNode& node = nodes[i];
    if (nearest_landmark(nodes, i) != FoundIndex{true, i}) continue;
    if (is_disabled(node) || presence_exiting(motion, node.node_id) ||
        !(node.size.x > 0.0f && node.size.y > 0.0f))
      continue;
    const auto stop = std::ranges::find_if(
        sequence, [&](std::uint32_t s) { return path_inside(nodes[s].path, node.path); });
    if (stop != sequence.end()) regions.push_back(Region{i, *stop});
  }
  return regions;
}

class Navigation {
 public:
  Navigation(const KeyCx& in, AppHooks& hooks, const KeyEvent& key, bool repeat, HandlerCx& cx)
      : in_(in), route_{in, hooks, key, repeat, cx} {}

  bool run() {
    const KeyEvent& key = route_.key;
    if (key.key.kind == Key::Kind::Modifier) {
      if (route_.repeat) return false;
      route_.cx.key_repeat = 0;
      return app_key();
    }
    // Every handler the key reaches from here sees whether it repeats.
    route_.cx.key_repeat = route_.repeat ? 1 : 0;
    route_.focus_was_visible = focus_shown(in_.focus_state.focus);
    const std::optional<std::uint32_t> focused = focused_element(in_);
    if (plain(key) && is_navigation_key(key.key.kind)) in_.focus_state.focus.focus_visible = 1;
    const bool in_field = focused && is_text_field(in_.tree.nodes[*focused]);
    if (focused && !in_field && is_focusable(in_.tree.nodes, *focused) && key_handlers(*focused))
      return true;
    if (bare(key) && key.key.kind == Key::Kind::Enter && !in_field &&
        !(focused && takes_activation_keys(in_.tree, in_.focus_state, *focused)) &&
        default_button_press(hit_records_of(in_), in_.traces, route_.hooks, route_.repeat,
                             route_.cx))
      return true;
    if (!focused && app_key()) return true;
    // Tab in a field's list or code block edits it instead of moving on.
    if (in_field && key.key.kind == Key::Kind::Tab &&
        focused_field_key(focus_records_of(in_), route_.hooks, key, route_.repeat, route_.cx))
      return true;
    if (plain(key) && plain_keys(focused)) return true;
    // A paste follows the keys and presses before it: the window reads the
    // clipboard once this key's turn is done, into the field focused then.
    if (in_field && is_paste_chord(key)) {
      route_.cx.paste_request = true;
      return true;
    }
    if (focused &&
        focused_field_key(focus_records_of(in_), route_.hooks, key, route_.repeat, route_.cx))
      return true;
    // Edit chords and the keys that edit text reach a focused field here.
    if (focused && app_key()) return true;
    if (!route_.repeat && !in_field && select_or_copy(key)) return true;
    if (!route_.repeat && context_menu_key(focused)) return true;
    return plain(key) && scroll_keys(route_, focused);
  }

 private:
  bool app_key() { return route_.hooks.has_key() && route_.hooks.key(route_.key, route_.cx); }

  // The focused element's key handlers, then its ancestors', nearest
  // first; one that declines counts as having changed nothing.
  bool key_handlers(std::uint32_t focused) {
    for (std::optional<std::uint32_t> at = focused; at; at = in_.tree.nodes[*at].parent) {
      const RetainedNode& node = in_.tree.nodes[*at];
      if (node.detached || presence_exiting(in_.motion, node.node_id)) return false;
      const auto& slot = node.handler_slots().on_key;
      if (!slot) continue;
      const SharedStateFn<bool(const KeyEvent&, HandlerCx&)> held = *slot;
      if ((*held)(route_.hooks.state_handle(), route_.key, route_.cx)) return true;
      route_.cx.state_changed = false;
    }
    return false;
  }

  bool plain_keys(std::optional<std::uint32_t> focused) {
    const Key& key = route_.key.key;
    if (key.kind == Key::Kind::Tab) return tab(focused);
    if (key.kind == Key::Kind::Escape && modal_escape()) return true;
    if (is_function(key, 6) && !in_.modal.trap_root && regions(focused)) return true;
    if (!focused) return false;
    return slider_keys(route_, *focused) || composite_keys(route_, *focused) ||
           combobox(*focused) || activate(*focused);
  }

  // Tab steps through the focused element's links first, then to the next
  // stop, landing on the first link of a text (Shift+Tab: the last).
  bool tab(std::optional<std::uint32_t> focused) {
    const bool back = route_.key.shift;
    if (focused && step_link(*focused, back)) return true;
    std::vector<std::uint32_t> sequence = tab_sequence(in_.tree.nodes, focused, in_.modal.mask);
    // The window's caption stays usable under a modal, but Tab goes round
    // the modal alone.
    if (const std::optional<std::uint32_t> root = in_.modal.trap_root)
      std::erase_if(sequence, [&](std::uint32_t s) { return !within(in_.tree.nodes, s, *root); });
    const std::optional<std::uint32_t> restore = restore_node();
    const std::optional<std::uint32_t> stop = restore && !sequence.empty()
                                                  ? tab_stop_beside(sequence, *restore, back)
                                                  : next_tab_stop(sequence, focused, back);
    if (!stop) return in_.modal.trap_root.has_value();
    focus_with_ring(route_, *stop);
    const std::size_t links = link_count(in_.tree.nodes[*stop]);
    in_.focus_state.focus.focused_link =
        links == 0 ? std::nullopt : std::optional<std::uint64_t>(back ? links - 1 : 0);
    return true;
  }

  bool step_link(std::uint32_t focused, bool back) {
    const std::optional<std::uint64_t> link = focused_link_of(in_.tree, in_.focus_state, focused);
    if (!link) return false;
    const std::size_t links = link_count(in_.tree.nodes[focused]);
    if (back ? *link == 0 : *link + 1 >= links) return false;
    in_.focus_state.focus.focused_link = back ? *link - 1 : *link + 1;
    return true;
  }

  // With nothing focused, Tab starts beside the element that last held
  // focus, when it is still there.
  std::optional<std::uint32_t> restore_node() {
    const FocusRecord& focus = in_.focus_state.focus;
    if (focus.focused_key || !focus.restore_path) return std::nullopt;
    return find_element_by_path(in_, *focus.restore_path);
  }

  // Escape in an open modal dismisses it; a modal root without a dismiss
  // handler keeps the key, so it never closes what lies under the modal.
  bool modal_escape() {
    if (!in_.modal.trap_root) return false;
    if (route_.repeat) return true;
    const RetainedNode& root = in_.tree.nodes[*in_.modal.trap_root];
    const auto& dismiss = root.handler_slots().dismiss;
    if (!dismiss || root.handler_slots().dismiss_mode == DismissMode::Empty) return true;
    focus_set(focus_records_of(in_), FocusApp{route_.hooks, route_.cx}, std::nullopt,
              in_.focus_state.focus.focus_visible != 0);
    const auto held = *dismiss;
    (*held)(route_.hooks.state_handle(), route_.cx);
    return true;
  }

  // F6 moves to the next landmark holding a Tab stop, Shift+F6 back, each
  // time onto the stop focused there last, else the first stop inside it.
  bool regions(std::optional<std::uint32_t> focused) {
    const std::vector<std::uint32_t> sequence = tab_sequence(in_.tree.nodes, focused, std::nullopt);
    const std::vector<Region> found = regions_of(in_.tree, in_.motion, sequence);
    if (found.empty()) return false;
    const auto n = static_cast<std::ptrdiff_t>(found.size());
    const bool back = route_.key.shift;
    std::ptrdiff_t at = back ? n - 1 : 0;
    const std::optional<std::string>& path = in_.focus_state.focus.focused_key;
    for (std::ptrdiff_t i = n - 1; path && i >= 0; --i) {
      if (path_inside(*path, in_.tree.nodes[found[static_cast<std::size_t>(i)].index].path)) {
        at = back ? (i + n - 1) % n : (i + 1) % n;
        break;
      }
    }
    const Region& region = found[static_cast<std::size_t>(at)];
    focus_with_ring(route_, remembered_stop(region, sequence).value_or(region.first_stop));
    return true;
  }

  std::optional<std::uint32_t> remembered_stop(const Region& region,
                                               std::span<const std::uint32_t> sequence) {
    const std::optional<std::string> path =
        recall_scope_focus(in_.focus_state.focus, in_.tree.nodes[region.index].path);
    if (!path) return std::nullopt;
    const auto stop = std::ranges::find_if(
        sequence, [&](std::uint32_t s) { return in_.tree.nodes[s].path == *path; });
    if (stop == sequence.end()) return std::nullopt;
    return *stop;
  }

  // Up and Down open a combobox that is not a text field.
  bool combobox(std::uint32_t focused) {
    const RetainedNode& node = in_.tree.nodes[focused];
    const Key::Kind kind = route_.key.key.kind;
    if (node.role != "combobox" || is_text_field(node)) return false;
    if (kind != Key::Kind::Up && kind != Key::Kind::Down) return false;
    const auto& press = node.handler_slots().on_press;
    if (route_.repeat || !press) return true;
    const auto held = *press;
    (*held)(route_.hooks.state_handle(), route_.cx);
    return true;
  }

  // Space, and Enter on an element that takes activation keys, press the
  // focused element; fields keep both for their text, and Space on a
  // container that scrolls is left to the scroll keys.
  bool activate(std::uint32_t focused) {
    const bool space = is_space(route_.key);
    const bool enter = route_.key.key.kind == Key::Kind::Enter;
    const std::vector<RetainedNode>& nodes = in_.tree.nodes;
    if (!space && !(enter && takes_activation_keys(in_.tree, in_.focus_state, focused)))
      return false;
    if (is_text_field(nodes[focused]) || !is_focusable(nodes, focused)) return false;
    if (space && space_scrolls(hit_records_of(in_), in_.scroll, focused)) return false;
    // On a menu or list item the pointer focused, the first key shows the
    // focus instead of choosing the item.
    if (has_marker(nodes[focused]) && !route_.focus_was_visible) {
      focus_state_apply(in_.focus_state.focus, focus_command::HideFocus{});
      return true;
    }
    // A focused link of the element's text is activated before the
    // element's own press.
    if (const std::optional<std::uint64_t> link =
            focused_link_of(in_.tree, in_.focus_state, focused)) {
      if (!route_.repeat)
        activate_focused_link(link_records_of(in_), in_.traces, route_.hooks.state_handle(),
                              focused, link, route_.cx);
      return true;
    }
    const auto& press = nodes[focused].handler_slots().on_press;
    if (!press) return false;
    if (route_.repeat) return true;
    const auto held = *press;
    (*held)(route_.hooks.state_handle(), route_.cx);
    return true;
  }

  // Control+A selects all the window's text, Control+C copies the
  // selection; with a text field focused both are the field's.
  bool select_or_copy(const KeyEvent& key) {
    const std::optional<char32_t> letter = chord_letter(key.key);
    if (!letter || !key.control || key.shift || key.alt || key.meta) return false;
    const SelectionNodes nodes = selection_nodes(hit_records_of(in_));
    if (*letter == U'a') {
      // An anchor whose text went away is no place to select from.
      if (selection_range(in_.selection) != nullptr &&
          selection_anchor_ref(nodes.view, in_.selection).none())
        selection_command(nodes.view, in_.selection, in_.selection_tracking,
                          selection_command_kind::Clear{});
      return select_all_with_rows(nodes.view, in_.lists, in_.selection, in_.selection_tracking);
    }
    if (*letter != U'c' || selection_range(in_.selection) == nullptr) return false;
    std::optional<ClipboardContent> write =
        selection_clipboard_content(hit_records_of(in_), in_.lists, in_.selection, route_.hooks);
    if (!write) return true;
    if (in_.traces.tracing)
      format_for_trace(in_.traces, "copy " + selection_range(in_.selection)->anchor.path);
    route_.cx.clipboard_write = std::move(write);
    return true;
  }

  // The context-menu key, or Shift+F10: the nearest secondary press from
  // the focused element up, at the element's bottom-left corner.
  bool context_menu_key(std::optional<std::uint32_t> focused) {
    const KeyEvent& key = route_.key;
    if (key.control || key.alt || key.meta) return false;
    if (key.key.kind != Key::Kind::ContextMenu && !(is_function(key.key, 10) && key.shift))
      return false;
    const std::vector<RetainedNode>& nodes = in_.tree.nodes;
    if (!focused || !is_focusable(nodes, *focused)) return false;
    const std::array<float, 4>& corner = nodes[*focused].laid_rect;
    const RetainedNode& field = nodes[*focused];
    if (!field.handler_slots().on_secondary_press && field.semantics &&
        (*field.semantics)->edit_field && (*field.semantics)->edit_field->buffer) {
      if (is_disabled(field) || !inside_modal(in_.modal.mask, *focused)) return false;
      return open_field_menu(focus_records_of(in_), route_.hooks, field.path,
                             Point{corner[0], corner[3]}, std::nullopt, route_.cx);
    }
    for (std::optional<std::uint32_t> at = focused; at; at = nodes[*at].parent) {
      if (is_disabled(nodes[*at]) || !inside_modal(in_.modal.mask, *at)) return false;
      const auto& slot = nodes[*at].handler_slots().on_secondary_press;
      if (!slot) continue;
      const auto held = *slot;
      const Point local{corner[0] - nodes[*at].laid_rect[0], corner[3] - nodes[*at].laid_rect[1]};
      if (in_.traces.tracing)
        format_for_trace(in_.traces, "secondary press " + std::string(nodes[*at].path));
      (*held)(route_.hooks.state_handle(), local, route_.cx);
      return true;
    }
    return false;
  }

  const KeyCx& in_;
  KeyRoute route_;
};

}  // namespace

std::vector<std::uint32_t> tab_sequence(const std::vector<RetainedNode>& nodes,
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
  // Focus on a node outside the sequence: the nearest stop beside it.
  if (at == sequence.end()) return tab_stop_beside(sequence, *focused, back);
  const auto p = static_cast<std::size_t>(at - sequence.begin());
  return sequence[back ? (p + n - 1) % n : (p + 1) % n];
}

std::uint32_t tab_stop_beside(std::span<const std::uint32_t> sequence, std::uint32_t node,
                              bool back) {
  if (back) {
    const auto before =
        std::find_if(sequence.rbegin(), sequence.rend(), [&](std::uint32_t s) { return s < node; });
    return before != sequence.rend() ? *before : sequence.back();
  }
  const auto after = std::ranges::find_if(sequence, [&](std::uint32_t s) { return s > node; });
  return after != sequence.end() ? *after : sequence.front();
}

bool default_button_press(const HitCx& hit, TraceRecord& traces, AppHooks& hooks, bool repeat,
                          HandlerCx& cx) {
  const std::vector<RetainedNode>& nodes = hit.tree.nodes;
  for (std::size_t k = nodes.size(); k > 0; --k) {
    const auto i = static_cast<std::uint32_t>(k - 1);
    const RetainedNode& node = nodes[i];
    const Behaviour* b = behaviour_of(node);
    const auto& press = node.handler_slots().on_press;
    if (b == nullptr || b->default_action == 0 || !press || is_disabled(node)) continue;
    if (!inside_modal(hit.modal.mask, i) || presence_exiting(hit.motion, node.node_id)) continue;
    if (!(node.size.x > 0.0f && node.size.y > 0.0f) || !ancestors_visible(nodes, i)) continue;
    if (repeat) return true;
    if (traces.tracing) format_for_trace(traces, "default " + std::string(node.path));
    const auto held = *press;
    (*held)(hooks.state_handle(), cx);
    return true;
  }
  return false;
}

bool focus_navigate(const KeyCx& in, AppHooks& hooks, const KeyEvent& key, bool repeat,
                    HandlerCx& cx) {
  return Navigation(in, hooks, key, repeat, cx).run();
}

}  // namespace tarn
