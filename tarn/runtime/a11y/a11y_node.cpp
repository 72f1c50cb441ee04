/*
 * Builds the accessibility node of a single element from the retained tree: its role, name,
 * description, states, bounds and the actions it accepts. build_a11y_node takes a role chosen
 * beforehand, which a11y_role_of can supply, and gathers the rest through small lookups on the
 * node's semantics, behaviour and edit field. Names and descriptions may come from other elements,
 * found by key with resolve_key_ref and read with a11y_text_of. The searches depend on the nodes
 * being stored in preorder, so that a subtree is one contiguous run ending at subtree_end. Text of
 * secure elements is kept out of names taken from content.
 */
#include "tarn/runtime/a11y/a11y_node.h"

#include <cmath>

#include "base/fatal.h"
#include "tarn-text/icon/attrs.h"
#include "tarn/el/text_copy.h"
#include "tarn/runtime/a11y/a11y_inputs.h"
#include "tarn/runtime/a11y/a11y_texts.h"
#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/focus/modal_record.h"
#include "tarn/runtime/scroll/scroll_state.h"
#include "tarn/runtime/tree/key_index.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

namespace {

using atspi::Action;
using atspi::Flag;

const EditField* field_of(const RetainedNode& node) {
  const Semantics* s = node_semantics(node);
  return s && s->edit_field ? &*s->edit_field : nullptr;
}
const A11yValue* value_of(const RetainedNode& node) {
  const Semantics* s = node_semantics(node);
  return s && s->a11y_value ? &*s->a11y_value : nullptr;
}
// A blank label counts as no label, so callers fall back to their next source of a name. The view
// borrows from the node.
std::optional<std::string_view> own_label(const RetainedNode& node) {
  const Semantics* s = node_semantics(node);
  if (!s || !s->label || is_blank(*s->label)) return std::nullopt;
  return std::string_view(*s->label);
}

bool is_enabled(const RetainedNode& node) {
  const Semantics* s = node_semantics(node);
  return !(s && s->disabled != 0);
}

bool is_actionable(const A11yInputs& in, std::uint32_t index) {
  if (!is_enabled(in.tree.nodes[index])) return false;
  const auto& mask = in.modal.mask;
  // Without a modal mask every enabled element can act. With one, only elements marked 1 can, and
  // an index beyond the mask counts as blocked.
  return !mask || (index < mask->size() && (*mask)[index] == 1);
}

// Opting in is not enough: the element must also scroll and have recorded scroll state, which
// build_a11y_node then reads.
bool exposes_scroll(const A11yInputs& in, const RetainedNode& node) {
  const Semantics* s = node_semantics(node);
  return s && s->exposes_scroll_state && scrolls(node) && in.scroll.find(node.node_id) != nullptr;
}

// The name from the element's own label, else from the element its
// labelled-by key names.
std::optional<std::string> element_name(const A11yInputs& in, std::uint32_t index) {
  const RetainedNode& e = in.tree.nodes[index];
  if (auto own = own_label(e)) return std::string(*own);
  const A11yValue* v = value_of(e);
  if (!v || !v->labelled_by) return std::nullopt;
  const auto target = resolve_key_ref(in, index, *v->labelled_by);
  // A key that resolves to nothing, or to an element without text, gives no name rather than an
  // empty one, so build_a11y_node can go on to the element's own text.
  if (!target) return std::nullopt;
  std::string text = a11y_text_of(in, *target);
  if (text.empty()) return std::nullopt;
  return text;
}

// A tooltip that only repeats the start of the name says nothing more.
std::optional<std::string> tooltip_description(const RetainedNode& e,
                                               std::optional<std::string_view> compared) {
  if (!e.extras || !(*e.extras)->tooltip) return std::nullopt;
  const Extras& extras = **e.extras;
  // A tooltip meant only for truncated text is left out while the text fits.
  if (extras.tooltip_when_truncated != 0 && !e.text_cut) return std::nullopt;
  const std::string_view tip = icon::trim_unicode(*extras.tooltip);
  if (compared && tip.starts_with(icon::trim_unicode(*compared))) return std::nullopt;
  std::string storage;
  std::string text(display_separators(*extras.tooltip, storage));
  if (text.empty()) return std::nullopt;
  return text;
}

// Sources are tried in order: the explicit description, the text of the element named by
// described_by, then the tooltip. An empty result falls through to the next. `compared` is used
// only for the tooltip.
std::optional<std::string> element_description(const A11yInputs& in, std::uint32_t index,
                                               std::optional<std::string_view> compared) {
  const RetainedNode& e = in.tree.nodes[index];
  if (const A11yValue* v = value_of(e)) {
    if (v->description && !v->description->empty()) return *v->description;
    if (v->described_by) {
      if (const auto target = resolve_key_ref(in, index, *v->described_by)) {
        std::string text = a11y_text_of(in, *target);
        if (!text.empty()) return text;
      }
    }
  }
  return tooltip_description(e, compared);
}

std::optional<atspi::Live> live_of(const RetainedNode& e) {
  const Semantics* s = node_semantics(e);
  Politeness p = Politeness::None;
  // An explicit setting overrides the role's default. One that is neither polite nor assertive
  // leaves None, which silences a role that would otherwise announce changes.
  if (s && s->live != LiveSetting::Unset) {
    if (s->live == LiveSetting::Polite) p = Politeness::Polite;
    if (s->live == LiveSetting::Assertive) p = Politeness::Assertive;
  } else if (const auto row = role_index(e.role)) {
    p = role_table()[*row].politeness;
  }
  if (p == Politeness::Polite) return atspi::Live::Polite;
  if (p == Politeness::Assertive) return atspi::Live::Assertive;
  return std::nullopt;
}

// A key names an element whose path is the key, or ends with it.
bool key_matches(const RetainedNode& node, std::string_view key) {
  return node.path.view() == key || path_ends_with_key(node.path.view(), key);
}

// Roles whose unset toggled state comes from the element's checked mark.
bool toggles_from_checked(A11yRole role) {
  switch (role) {
    case A11yRole::RadioButton:
    case A11yRole::CheckBox:
    case A11yRole::Switch:
    case A11yRole::MenuItemCheckBox:
    case A11yRole::MenuItemRadio:
      return true;
    default:
      return false;
  }
}

RoleInputs role_inputs(const A11yInputs& in, std::uint32_t index) {
  const RetainedNode& node = in.tree.nodes[index];
  const Handlers& h = node.handler_slots();
  const Behaviour* b = behaviour_of(node);
  const EditField* field = field_of(node);
  const std::string* text = plain_text_of(node);
  RoleInputs r;
  r.activatable = static_cast<bool>(h.on_press) || static_cast<bool>(h.on_double_press) ||
                  static_cast<bool>(h.on_middle_press);
  r.focus_eligible = is_focusable(in.tree.nodes, index);
  r.text_field = field != nullptr;
  // Both the field's display setting and its buffer must allow several lines; either one alone
  // makes the field single line.
  r.multi_line = field && field->single_line_display == 0 && !field->display_buffer.single_line();
  r.secure = is_secure(node);
  r.scroll_view = exposes_scroll(in, node);
  r.modal = b && b->modal != 0;
  r.is_default = b && b->default_action != 0;
  r.labelled = own_label(node).has_value();
  r.keyed = node.key.has_value();
  // Blank text normally does not count, but in a secure element it still does. For an edit field
  // this is false, as plain_text_of returns null there.
  r.has_text = text && (!is_blank(*text) || r.secure);
  r.has_media = false;
  return r;
}

}  // namespace

const Semantics* node_semantics(const RetainedNode& node) {
  return node.semantics ? &**node.semantics : nullptr;
}

bool is_blank(std::string_view text) {
  return icon::trim_unicode(text).empty();
}

// Rounds to the nearest 1/32, a step that binary floating point holds exactly, so tiny layout
// differences do not show up as changed bounds. For example 10.3 * 32 = 329.6 rounds to 330,
// giving 10.3125.
double snap_to_32nd(double v) {
  return std::round(v * 32.0) / 32.0;
}

bool is_secure(const RetainedNode& node) {
  const Semantics* s = node_semantics(node);
  if (s && s->secure) return true;
  const EditField* field = field_of(node);
  return field && field->display_buffer.secure;
}

// Null for an edit field, because its text is something the user edits and is exposed as the
// value, not as a name.
const std::string* plain_text_of(const RetainedNode& node) {
  if (!node.text || field_of(node)) return nullptr;
  return &(*node.text)->text;
}

std::optional<A11yRole> a11y_role_of(const A11yInputs& in, std::uint32_t index) {
  const RetainedNode& node = in.tree.nodes[index];
  auto role = a11y_role_from_name(node.role, role_inputs(in, index));
  if (role) return role;
  // A focusable element whose role name maps to nothing becomes a group, so that focus does not
  // land on an element without a role. Other such elements get none.
  if (is_focusable(in.tree.nodes, index)) return A11yRole::Group;
  return std::nullopt;
}

std::optional<std::uint32_t> resolve_key_ref(const A11yInputs& in, std::uint32_t index,
                                             std::string_view key) {
  const auto& nodes = in.tree.nodes;
  // Searches the parent's subtree first, then that of each further ancestor, so when a key occurs
  // more than once the match in the nearest enclosing scope wins. Within a scope the first in
  // preorder is taken. The element itself is skipped and the scope's own root is not tested.
  std::optional<std::uint32_t> scope = nodes[index].parent;
  while (scope) {
    const std::uint32_t end = subtree_end(nodes, *scope);
    for (std::uint32_t i = *scope + 1; i <= end && i < nodes.size(); ++i) {
      if (i != index && key_matches(nodes[i], key)) return i;
    }
    scope = nodes[*scope].parent;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> active_descendant_of(const A11yInputs& in, std::uint32_t index) {
  const auto& nodes = in.tree.nodes;
  const A11yValue* v = value_of(nodes[index]);
  if (!v || !v->active_descendant) return std::nullopt;
  const std::string_view key = *v->active_descendant;
  const std::uint32_t end = subtree_end(nodes, index);
  for (std::uint32_t i = index + 1; i <= end && i < nodes.size(); ++i) {
    if (key_matches(nodes[i], key)) return i;
  }
  // Outside the element's own subtree only a full path matches. A key that merely ends some path
  // could pick an unrelated element elsewhere in the tree.
  for (std::uint32_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].path.view() == key) return i;
  }
  return std::nullopt;
}

std::string a11y_text_of(const A11yInputs& in, std::uint32_t index) {
  const RetainedNode& node = in.tree.nodes[index];
  // The secure test comes first, so that not even a label of a secure element is read out through
  // another element's name.
  if (is_secure(node)) return {};
  if (auto label = own_label(node)) return std::string(*label);
  if (const std::string* text = plain_text_of(node)) {
    return std::string(icon::trim_unicode(*text));
  }
  return subtree_text(in, index);
}

// Joins the text of the descendants in preorder; the element's own text is not included.
std::string subtree_text(const A11yInputs& in, std::uint32_t index) {
  const auto& nodes = in.tree.nodes;
  std::string label;
  const std::uint32_t end = subtree_end(nodes, index);
  for (std::uint32_t i = index + 1; i <= end && i < nodes.size(); ++i) {
    const RetainedNode& d = nodes[i];
    const Semantics* s = node_semantics(d);
    if ((s && s->decorative != 0) || d.opacity <= 0.01f || is_secure(d)) {
      // Jumps to the last node of the skipped subtree, and the loop's increment then moves past
      // it. Hidden, decorative and secure elements thus take all their descendants with them.
      i = subtree_end(nodes, i);
      continue;
    }
    if (auto own = own_label(d)) {
      a11y_label_append(label, *own);
      // A label speaks for everything beneath it, so the descendants are skipped; otherwise their
      // text would be repeated after it.
      i = subtree_end(nodes, i);
    } else if (const std::string* text = plain_text_of(d)) {
      a11y_label_append(label, *text);
    }
    // Stops the walk once enough text has been collected, which bounds the work on large subtrees.
    if (label.size() >= kA11yLabelLimit) break;
  }
  return label;
}

atspi::Node build_a11y_node(const A11yInputs& in, std::uint32_t index, A11yRole role,
                            const A11yPlacement& placement) {
  // An index outside the tree is a caller's error and ends the program here, before any node is
  // read.
  if (index >= in.tree.nodes.size()) base::fatal("build_a11y_node: element index out of range");
  const RetainedNode& e = in.tree.nodes[index];
  const Semantics* s = node_semantics(e);
  const Behaviour* b = behaviour_of(e);
  const EditField* field = field_of(e);
  const A11yValue* v = value_of(e);
  const std::string* text = plain_text_of(e);
  const bool secure = is_secure(e);
  const bool enabled = is_enabled(e);
  const bool actionable = is_actionable(in, index);
  const ScrollState* scroll = exposes_scroll(in, e) ? in.scroll.find(e.node_id) : nullptr;

  atspi::Node n;
  n.role = role;
  if (e.key) n.author_id = *e.key;

  // The name, and what a tooltip is measured against.
  std::optional<std::string_view> compared;
  if (auto name = element_name(in, index)) {
    n.label = std::move(*name);
    // This view points into n.label, so the label must not be reassigned before
    // element_description has used it below.
    compared = *n.label;
    // A label element whose name comes from elsewhere still exposes its visible text, as the
    // value.
    if (text && !secure && role == A11yRole::Label) n.value = *text;
  } else if (text) {
    if (!secure) {
      if (role == A11yRole::Label) {
        n.value = *text;
      } else {
        n.label = *text;
      }
      compared = *text;
    }
  } else if (role_features(role).name_from_content) {
    std::string content = subtree_text(in, index);
    if (!content.empty()) n.label = std::move(content);
  }
  n.description = element_description(in, index, compared);

  if (v) {
    if (v->value_text) n.value = *v->value_text;
    if (v->numeric == A11yValue::kValueAndRange) {
      n.numeric_value = v->value;
      n.min_numeric_value = v->min;
      n.max_numeric_value = v->max;
      n.numeric_value_step = v->step;
    }
    // Positions are stored from 1 and exposed from 0: 3 becomes 2 and 1 becomes 0. The test keeps
    // a stored 0 at 0 rather than going below it.
    if (v->position_in_set)
      n.position_in_set = *v->position_in_set > 0 ? *v->position_in_set - 1 : 0;
    if (v->set_size) n.size_of_set = *v->set_size;
    n.invalid = v->invalid;
    if (v->sort == A11ySort::Ascending) n.sort_direction = atspi::SortDirection::Ascending;
    if (v->sort == A11ySort::Descending) n.sort_direction = atspi::SortDirection::Descending;
    if (v->active_descendant) {
      if (const auto active = active_descendant_of(in, index)) {
        n.active_descendant = element_node_id(in.tree.nodes[*active].node_id);
      }
    }
    if (v->busy) n.flags.add(Flag::Busy);
    if (v->read_only) n.flags.add(Flag::ReadOnly);
  }
  // Shifted from 1-based to 0-based in the same way, so heading level 2 is exposed as 1.
  if (s && s->heading_level) n.level = *s->heading_level > 0 ? *s->heading_level - 1 : 0;
  if (s && s->expanded) n.expanded = *s->expanded;

  // An explicit on or off wins. Without one, only roles that can be checked fall back to the
  // selected mark; for the rest the state stays unset, which differs from being off.
  if (s && s->toggled == Semantics::kOn) {
    n.toggled = atspi::Toggled::True;
  } else if (s && s->toggled == Semantics::kOff) {
    n.toggled = atspi::Toggled::False;
  } else if (toggles_from_checked(role)) {
    n.toggled = b && b->selected != 0 ? atspi::Toggled::True : atspi::Toggled::False;
  }
  if (role_features(role).selectable && (b || focusable_ancestor(in.tree.nodes, index).found)) {
    n.selected = b && b->selected != 0;
  }
  n.live = live_of(e);
  if (b && b->modal != 0) n.flags.add(Flag::Modal);
  if (!enabled) n.flags.add(Flag::Disabled);

  double shift_x = 0;
  double shift_y = 0;
  if (scroll) {
    // The transform needs the offset in the same scaled units as the laid-out rectangle, while
    // scroll_x and scroll_y below report the unscaled values.
    const double ox = scroll->x * e.scale;
    const double oy = scroll->y * e.scale;
    n.transform = atspi::Affine::translate(-ox, -oy);
    n.flags.add(Flag::ClipsChildren);
    n.scroll_y = scroll->y;
    n.scroll_y_min = 0;
    n.scroll_y_max = std::max(scroll->y_max, 0.0);
    // The horizontal range is given only when there is somewhere to scroll sideways, matching the
    // left and right actions added further down.
    if (scroll->x_max > 0) {
      n.scroll_x = scroll->x;
      n.scroll_x_min = 0;
      n.scroll_x_max = scroll->x_max;
    }
    shift_x = ox;
    shift_y = oy;
  }

  // The node's transform moves its own bounds along with its children, so the scroll offset is
  // added back to keep the viewport in place. With y 100, scroll 40 and scale 2 the bounds get
  // 180, and the transform's -80 brings them back to 100.
  const double x = snap_to_32nd(e.laid_rect[0] + placement.offset_x + shift_x);
  const double y = snap_to_32nd(e.laid_rect[1] + placement.offset_y + shift_y);
  // The size is snapped apart from the position, so it does not vary by a step as the element
  // moves. An inverted rectangle gives zero size.
  const double w = snap_to_32nd(std::max(e.laid_rect[2] - e.laid_rect[0], 0.0f));
  const double h = snap_to_32nd(std::max(e.laid_rect[3] - e.laid_rect[1], 0.0f));
  n.bounds = atspi::Rect{x, y, x + w, y + h};

  if (actionable) {
    const Handlers& handlers = e.handler_slots();
    if (handlers.on_press || field) n.actions.add(Action::Click);
    if (is_focusable(in.tree.nodes, index)) n.actions.add(Action::Focus);
    if (handlers.on_secondary_press) n.actions.add(Action::ShowContextMenu);
    if (s && s->expanded && handlers.on_press) {
      // Offers only the change that is possible now: collapse while expanded, expand while
      // collapsed.
      n.actions.add(*s->expanded ? Action::Collapse : Action::Expand);
    }
    if (b && b->on_step) {
      n.actions.add(Action::Increment);
      n.actions.add(Action::Decrement);
      // Setting a value directly needs a full range and a positive step on top of the step
      // handler; otherwise only increment and decrement are offered.
      if (v && v->numeric == A11yValue::kValueAndRange && v->step > 0) {
        n.actions.add(Action::SetValue);
      }
    }
    // Editing needs the field's buffer. A field without one still accepts a click, but is marked
    // read-only below.
    if (field && field->buffer) {
      n.actions.add(Action::ReplaceSelectedText);
      n.actions.add(Action::SetTextSelection);
      n.actions.add(Action::SetValue);
    }
    if (scroll) {
      n.actions.add(Action::ScrollUp);
      n.actions.add(Action::ScrollDown);
      n.actions.add(Action::SetScrollOffset);
      if (scroll->x_max > 0) {
        n.actions.add(Action::ScrollLeft);
        n.actions.add(Action::ScrollRight);
      }
    }
  }
  // Outside the actionable test on purpose of use: scrolling to a disabled or modally blocked
  // element changes nothing in it.
  if (placement.inside_scroll) n.actions.add(Action::ScrollIntoView);

  // Runs after the semantic values, so a field's current text replaces any value_text set above. A
  // secure field's text is not copied into the value.
  if (field) {
    if (!field->placeholder.empty()) n.placeholder = field->placeholder;
    if (!field->display_buffer.secure) n.value = std::string(field->display_buffer.text.view());
    if (!field->buffer) n.flags.add(Flag::ReadOnly);
  }
  return n;
}

}  // namespace tarn
