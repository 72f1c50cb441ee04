/*
 * Keeps a copy of the toolkit's node tree and turns each update to it into events for clients.
 * apply does the work in a fixed order: it saves the texts the update may touch, merges the nodes,
 * drops those left without a parent, moves the focus, compares the texts and finally removes
 * events about folded nodes. nodes_ and parents_ have to change together, since lookups,
 * transforms and removal all climb or descend through both. States and window bounds are not
 * stored but worked out from the copy when asked for.
 */
#include "platform/atspi/tree_copy.h"

#include <algorithm>
#include <unordered_set>

#include "platform/atspi/text_view.h"

namespace atspi {

namespace {

// These roles can be checked even while no toggled value is set; another role counts only once it
// has one.
bool is_checkable(const Node& node) {
  switch (node.role) {
    case Role::CheckBox:
    case Role::RadioButton:
    case Role::Switch:
    case Role::MenuItemCheckBox:
    case Role::MenuItemRadio:
      return true;
    default:
      return node.toggled.has_value();
  }
}

// States are numbered through two words of 32 bits: state 41 is bit 9 of words[1]. A state must be
// below 64, or the index leaves the array.
void set_bit(std::array<std::uint32_t, 2>& words, std::uint32_t state) {
  words[state / 32] |= 1u << (state % 32);
}

bool has_bit(const std::array<std::uint32_t, 2>& words, std::uint32_t state) {
  return (words[state / 32] >> (state % 32)) & 1u;
}

}  // namespace

// A state not listed gives an empty name. The names are literals, so the views stay valid.
std::string_view state_name(std::uint32_t s) {
  switch (s) {
    case state::kActive:
      return "active";
    case state::kBusy:
      return "busy";
    case state::kChecked:
      return "checked";
    case state::kCollapsed:
      return "collapsed";
    case state::kEditable:
      return "editable";
    case state::kEnabled:
      return "enabled";
    case state::kExpandable:
      return "expandable";
    case state::kExpanded:
      return "expanded";
    case state::kFocusable:
      return "focusable";
    case state::kFocused:
      return "focused";
    case state::kModal:
      return "modal";
    case state::kMultiLine:
      return "multi-line";
    case state::kPressed:
      return "pressed";
    case state::kSelectable:
      return "selectable";
    case state::kSelected:
      return "selected";
    case state::kSensitive:
      return "sensitive";
    case state::kShowing:
      return "showing";
    case state::kSingleLine:
      return "single-line";
    case state::kVisible:
      return "visible";
    case state::kIndeterminate:
      return "indeterminate";
    case state::kInvalidEntry:
      return "invalid-entry";
    case state::kIsDefault:
      return "is-default";
    case state::kCheckable:
      return "checkable";
    case state::kReadOnly:
      return "read-only";
    case state::kSelectableText:
      return "selectable-text";
    default:
      return "";
  }
}

// With no nodes left, the next apply counts as a first fill and reports no events.
void TreeCopy::clear() {
  nodes_.clear();
  parents_.clear();
  focus_ = kWindowId;
}

// The pointer leads into the copy itself, so it must not be kept across an apply, which may
// replace or erase the node.
const Node* TreeCopy::find(std::uint64_t id) const {
  auto it = nodes_.find(id);
  return it == nodes_.end() ? nullptr : &it->second;
}

std::optional<std::uint64_t> TreeCopy::parent_of(std::uint64_t id) const {
  auto it = parents_.find(id);
  if (it == parents_.end()) return std::nullopt;
  return it->second;
}

// Gives -1 when the node has no known parent or the parent does not list it. A child listed twice
// gets its first place.
std::int32_t TreeCopy::index_in_parent(std::uint64_t id) const {
  auto parent = parent_of(id);
  if (!parent) return -1;
  const Node* p = find(*parent);
  if (!p) return -1;
  auto it = std::find(p->children.begin(), p->children.end(), id);
  return it == p->children.end() ? -1 : static_cast<std::int32_t>(it - p->children.begin());
}

// Finds the elements whose text an update may change. It must run before the merge, as it climbs
// the parents of the old tree, and it returns each id once.
std::vector<std::uint64_t> TreeCopy::text_holders(const TreeUpdate& update) const {
  std::vector<std::uint64_t> ids;
  for (const auto& [id, node] : update.nodes) {
    if (!is_folded(node)) {
      ids.push_back(id);
      continue;
    }
    // A line piece hangs below its container, itself folded.
    std::optional<std::uint64_t> holder = parent_of(id);
    // Two steps are enough: a run's parent is its element, while a line piece climbs from its
    // container to the field. The climb stops at the first node that isn't folded.
    for (int depth = 0; holder && depth < 2; ++depth) {
      const Node* h = find(*holder);
      if (!h || !is_folded(*h)) break;
      holder = parent_of(*holder);
    }
    if (holder) ids.push_back(*holder);
    // A run new to the copy hangs below an element the update lists too.
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

namespace {

// What a change of an element's text tells clients: the common prefix
// and suffix (in code points) bound what went and what came.
void text_events(std::uint64_t id, const TextView& was, const TextView& is,
                 std::vector<TreeEvent>& events) {
  if (was.text != is.text) {
    std::int32_t prefix = 0;
    const std::int32_t a = was.count();
    const std::int32_t b = is.count();
    while (prefix < a && prefix < b &&
           was.slice(prefix, prefix + 1) == is.slice(prefix, prefix + 1))
      ++prefix;
    std::int32_t suffix = 0;
    // The suffix may not reach into the prefix. From "aa" to "aaa" the prefix takes 2, no suffix
    // is left to match, and one "a" is inserted at 2.
    while (suffix < a - prefix && suffix < b - prefix &&
           was.slice(a - suffix - 1, a - suffix) == is.slice(b - suffix - 1, b - suffix))
      ++suffix;
    // The deletion comes first, so a client that follows the events in order ends up with the new
    // text.
    if (a - prefix - suffix > 0) {
      events.push_back({.kind = EventKind::TextDeleted,
                        .node = id,
                        .index = prefix,
                        .length = a - prefix - suffix,
                        .text = was.slice(prefix, a - suffix)});
    }
    if (b - prefix - suffix > 0) {
      events.push_back({.kind = EventKind::TextInserted,
                        .node = id,
                        .index = prefix,
                        .length = b - prefix - suffix,
                        .text = is.slice(prefix, b - suffix)});
    }
  }
  // A caret that vanished has no new offset to report and makes no event.
  if (is.caret && was.caret != is.caret) {
    events.push_back({.kind = EventKind::TextCaretMoved, .node = id, .index = *is.caret});
  }
  // A bare caret, with both ends equal, is no selection, so moving it gives only the caret event.
  // Collapsing a selection still counts, because there was one before.
  const bool had = was.anchor && was.caret && *was.anchor != *was.caret;
  const bool has = is.anchor && is.caret && *is.anchor != *is.caret;
  if ((had || has) && (was.anchor != is.anchor || was.caret != is.caret)) {
    events.push_back({.kind = EventKind::TextSelectionChanged, .node = id});
  }
}

}  // namespace

// Child events are judged by the child, the others by their node. A folded node that was dropped
// can't be looked up any more, which is why dropped_folded_ remembers it.
void TreeCopy::drop_folded_events(std::vector<TreeEvent>& events) const {
  std::erase_if(events, [&](const TreeEvent& e) {
    const bool about_child = e.kind == EventKind::ChildAdded || e.kind == EventKind::ChildRemoved;
    const std::uint64_t subject = about_child ? e.child : e.node;
    if (dropped_folded_.contains(subject)) return true;
    const Node* n = find(subject);
    return n && is_folded(*n);
  });
}

std::vector<TreeEvent> TreeCopy::apply(TreeUpdate update) {
  const bool first = nodes_.empty();
  std::vector<TreeEvent> events;
  dropped_folded_.clear();
  // Taken while the copy still holds the old nodes; after the merge the former text and selection
  // would be gone.
  const std::vector<std::uint64_t> holders =
      first ? std::vector<std::uint64_t>{} : text_holders(update);
  std::unordered_map<std::uint64_t, TextView> texts_before;
  for (std::uint64_t id : holders) {
    const Node* n = find(id);
    if (n && has_text(*this, *n)) texts_before.emplace(id, text_view(*this, id));
  }
  std::vector<std::uint64_t> orphans;
  for (auto& [id, node] : update.nodes) {
    auto it = nodes_.find(id);
    const bool known = it != nodes_.end();
    for (std::uint64_t child : node.children) {
      // A node that lists itself does not become its own parent. If several nodes list a child,
      // the last one in the update keeps it.
      if (child != id) parents_[child] = id;
    }
    if (known) {
      std::unordered_set<std::uint64_t> kept(node.children.begin(), node.children.end());
      for (std::uint64_t old : it->second.children) {
        if (kept.contains(old)) continue;
        auto p = parents_.find(old);
        // If a node earlier in this update has already taken the child over, its parent is no
        // longer this id and the child is no orphan.
        if (p != parents_.end() && p->second == id) {
          parents_.erase(p);
          orphans.push_back(old);
        }
      }
      // Has to come before the move below, which overwrites the old node and empties the new one.
      if (!first) diff(id, it->second, node, events);
      it->second = std::move(node);
    } else {
      nodes_.emplace(id, std::move(node));
      if (!first) events.push_back({.kind = EventKind::Added, .node = id});
    }
  }
  // Waits until the whole update is merged: a node later in it may have adopted the orphan, whose
  // subtree then stays.
  for (std::uint64_t orphan : orphans) {
    if (!parents_.contains(orphan)) drop_subtree(orphan, events);
  }
  // A node the update brought that nothing lists does not join the tree.
  std::vector<std::uint64_t> loose;
  // Ids are collected first because dropping erases from the map being walked. The window is
  // exempt, as it is the root and needs no parent.
  for (const auto& [id, node] : nodes_) {
    if (id != kWindowId && !parents_.contains(id)) loose.push_back(id);
  }
  for (std::uint64_t id : loose) {
    if (nodes_.contains(id)) drop_subtree(id, events);
  }
  if (update.focus != focus_) {
    const std::uint64_t before = focus_;
    // Focus on an id outside the tree falls back to the window. If that is where it already was,
    // the test below reports nothing.
    focus_ = nodes_.contains(update.focus) ? update.focus : kWindowId;
    if (!first && focus_ != before) {
      // A node dropped by this update gets no event for losing the focus.
      if (nodes_.contains(before)) {
        events.push_back({.kind = EventKind::StateChanged,
                          .node = before,
                          .state = state::kFocused,
                          .on = false});
      }
      events.push_back(
          {.kind = EventKind::StateChanged, .node = focus_, .state = state::kFocused, .on = true});
      events.push_back({.kind = EventKind::Focused, .node = focus_});
    }
  }
  // Removing loose nodes records events even on a first fill, so they are cleared here.
  if (first) {
    events.clear();
    return events;
  }
  // Compared only now that the tree and its parents are settled. An element that is gone or no
  // longer has text is skipped, and a new one is not in texts_before, so its text is not reported
  // as inserted.
  for (const auto& [id, was] : texts_before) {
    const Node* n = find(id);
    if (n && has_text(*this, *n)) text_events(id, was, text_view(*this, id), events);
  }
  drop_folded_events(events);
  return events;
}

// Works from a stack, so a deep tree needs no deep recursion. Each parent is reported before its
// children.
void TreeCopy::drop_subtree(std::uint64_t id, std::vector<TreeEvent>& events) {
  std::vector<std::uint64_t> stack{id};
  while (!stack.empty()) {
    const std::uint64_t at = stack.back();
    stack.pop_back();
    auto it = nodes_.find(at);
    if (it == nodes_.end()) continue;
    for (std::uint64_t child : it->second.children) {
      auto p = parents_.find(child);
      // Children that moved to another parent stay in the tree. Erasing the entry before the push
      // also means a child is stacked once at most, so a cycle comes to an end.
      if (p != parents_.end() && p->second == at) {
        parents_.erase(p);
        stack.push_back(child);
      }
    }
    // Noted before the erase, while the role can still be read.
    if (is_folded(it->second)) dropped_folded_.insert(at);
    nodes_.erase(it);
    parents_.erase(at);
    events.push_back({.kind = EventKind::Removed, .node = at});
  }
}

// Compares the two versions of a node field by field, and leaves changes within its text to
// text_events.
void TreeCopy::diff(std::uint64_t id, const Node& old, const Node& now,
                    std::vector<TreeEvent>& events) {
  if (old.label != now.label) events.push_back({.kind = EventKind::NameChanged, .node = id});
  if (old.description != now.description) {
    events.push_back({.kind = EventKind::DescriptionChanged, .node = id});
  }
  if (old.value != now.value || old.numeric_value != now.numeric_value) {
    events.push_back({.kind = EventKind::ValueChanged, .node = id});
  }
  if (old.bounds != now.bounds || old.transform != now.transform) {
    events.push_back({.kind = EventKind::BoundsChanged, .node = id});
  }
  // Removed children carry their index in the old list, added ones that in the new: {1, 2, 3} to
  // {1, 3, 4} removes 2 at 1 and adds 4 at 2. A mere reordering makes no child event.
  if (old.children != now.children) {
    std::unordered_set<std::uint64_t> before(old.children.begin(), old.children.end());
    std::unordered_set<std::uint64_t> after(now.children.begin(), now.children.end());
    for (std::size_t i = 0; i < old.children.size(); ++i) {
      if (!after.contains(old.children[i])) {
        events.push_back({.kind = EventKind::ChildRemoved,
                          .node = id,
                          .child = old.children[i],
                          .index = static_cast<std::int32_t>(i)});
      }
    }
    for (std::size_t i = 0; i < now.children.size(); ++i) {
      if (!before.contains(now.children[i])) {
        events.push_back({.kind = EventKind::ChildAdded,
                          .node = id,
                          .child = now.children[i],
                          .index = static_cast<std::int32_t>(i)});
      }
    }
  }
  // States that follow the node alone; focus and activity are the copy's.
  TreeCopy lone;
  // A copy with this node alone lets states do the work for both versions. The window counts as
  // inactive both times, so the focused and active bits are clear in each and can't differ.
  lone.nodes_.emplace(id, old);
  const auto was = lone.states(id, false);
  lone.nodes_[id] = now;
  const auto is = lone.states(id, false);
  for (std::uint32_t s = 0; s < 64; ++s) {
    if (has_bit(was, s) != has_bit(is, s)) {
      events.push_back(
          {.kind = EventKind::StateChanged, .node = id, .state = s, .on = has_bit(is, s)});
    }
  }
}

// Starts with the node's own transform and adds each ancestor's on the way up, so it takes the
// node's bounds as they stand. An unknown id gives a default Affine.
Affine TreeCopy::to_window(std::uint64_t id) const {
  Affine to_window;
  std::optional<std::uint64_t> at = id;
  // A chain longer than the tree is a cycle a bad update made; it ends here.
  for (std::size_t steps = 0; at && steps <= nodes_.size(); ++steps) {
    const Node* n = find(*at);
    if (!n) break;
    if (n->transform) to_window = to_window.then(*n->transform);
    at = parent_of(*at);
  }
  return to_window;
}

// Gives nothing for an unknown node or one without bounds, rather than an empty rectangle.
std::optional<Rect> TreeCopy::window_bounds(std::uint64_t id) const {
  const Node* node = find(id);
  if (!node || !node->bounds) return std::nullopt;
  return to_window(id).map(*node->bounds);
}

// An unknown id has no bits set, while a node in the copy is taken as showing and visible. Apart
// from focus and activity the result rests on the node alone, which diff depends on.
std::array<std::uint32_t, 2> TreeCopy::states(std::uint64_t id, bool window_active) const {
  std::array<std::uint32_t, 2> words{};
  const Node* node = find(id);
  if (!node) return words;
  set_bit(words, state::kShowing);
  set_bit(words, state::kVisible);
  if (!node->flags.has(Flag::Disabled)) {
    set_bit(words, state::kEnabled);
    set_bit(words, state::kSensitive);
  }
  if (node->actions.has(Action::Focus)) set_bit(words, state::kFocusable);
  // The copy keeps its focus while the window is inactive, but no node is then reported as
  // focused.
  if (window_active && id == focus_) set_bit(words, state::kFocused);
  if (id == kWindowId && window_active) set_bit(words, state::kActive);
  if (is_checkable(*node)) set_bit(words, state::kCheckable);
  if (node->toggled == Toggled::True) set_bit(words, state::kChecked);
  // A mixed toggle is indeterminate without also being checked.
  if (node->toggled == Toggled::Mixed) set_bit(words, state::kIndeterminate);
  // Having a value at all makes the node selectable; the value tells whether it is selected. A
  // false one thus sets the first bit only, and no value sets neither.
  if (node->selected) {
    set_bit(words, state::kSelectable);
    if (*node->selected) set_bit(words, state::kSelected);
  }
  if (node->expanded) {
    set_bit(words, state::kExpandable);
    // Just one of the two is set, and a node with no expanded value gets neither of them.
    set_bit(words, *node->expanded ? state::kExpanded : state::kCollapsed);
  }
  if (node->flags.has(Flag::Modal)) set_bit(words, state::kModal);
  if (node->flags.has(Flag::Busy)) set_bit(words, state::kBusy);
  if (node->flags.has(Flag::ReadOnly)) set_bit(words, state::kReadOnly);
  if (node->invalid) set_bit(words, state::kInvalidEntry);
  if (node->role == Role::DefaultButton) set_bit(words, state::kIsDefault);
  if (is_text_input(node->role)) {
    // A read-only input keeps its line state below but is not editable.
    if (!node->flags.has(Flag::ReadOnly)) set_bit(words, state::kEditable);
    set_bit(words, node->role == Role::MultilineTextInput ? state::kMultiLine : state::kSingleLine);
  }
  if (node->text_selection) set_bit(words, state::kSelectableText);
  return words;
}

}  // namespace atspi
