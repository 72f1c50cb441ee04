/*
 * Walks the retained elements once in pre-order and plans the accessibility tree: which elements
 * become items, under which item they hang, and a stamp that tells when an item has to be built
 * again. Two steps come first, one that hashes the texts of the subtrees and one that finds what a
 * modal scope keeps. The walk hands placement, hiding and the index of the nearest item down from
 * parent to child, so a parent has to stand before its children in the node list. Child ids and
 * set sizes enter the stamps last, once the items are complete.
 */
#include "tarn/runtime/a11y/a11y_tree_pass.h"

#include <cmath>

#include "tarn-text/icon/attrs.h"
#include "tarn/el/text_grid.h"
#include "tarn/runtime/a11y/a11y_inputs.h"
#include "tarn/runtime/a11y/a11y_long_field.h"
#include "tarn/runtime/a11y/stamp_hash.h"
#include "tarn/runtime/field/field_scroll.h"
#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/focus/modal_record.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/paint/help.h"
#include "tarn/runtime/scroll/scroll_state.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/runtime/virtual_list/table.h"
#include "tarn/runtime/window_link/window_state.h"

namespace tarn {

namespace {

bool hidden_by_itself(const RetainedNode& node) {
  const Semantics* s = node_semantics(node);
  return (s && s->decorative != 0) || node.opacity <= 0.01f;
}

// Step one: a hash of every text in each element's subtree, from one walk
// backwards over the pre-order list.
std::vector<std::uint64_t> subtree_signatures(const std::vector<RetainedNode>& nodes) {
  // Going backwards meets the children before their parent, so sig[i] already holds their mixed
  // hashes when the element's own text is added. A hidden or secure element adds 0 for itself, but
  // what its descendants mixed in still goes up.
  std::vector<std::uint64_t> sig(nodes.size(), 0);
  for (std::size_t i = nodes.size(); i-- > 0;) {
    const RetainedNode& n = nodes[i];
    std::uint64_t own = 0;
    if (!hidden_by_itself(n) && !is_secure(n)) {
      const Semantics* s = node_semantics(n);
      if (s && s->label) {
        own = StampHash().add(std::string_view(*s->label)).value();
      } else if (const std::string* text = plain_text_of(n)) {
        own = StampHash().add(std::string_view(*text)).value();
      }
    }
    sig[i] = stamp_mix(own, sig[i]);
    if (n.parent) sig[*n.parent] = stamp_mix(sig[i], sig[*n.parent]);
  }
  return sig;
}

// Step two: with a modal scope, what it holds and the ancestors of that.
std::vector<bool> keep_set(const std::vector<RetainedNode>& nodes, const ModalRecord& modal) {
  // An empty result means that no modal scope is set, and the tree pass then skips the test.
  if (!modal.mask) return {};
  std::vector<bool> keep(nodes.size(), false);
  for (std::size_t i = 0; i < nodes.size() && i < modal.mask->size(); ++i) {
    if ((*modal.mask)[i] != 1) continue;
    std::optional<std::uint32_t> at = static_cast<std::uint32_t>(i);
    // The climb can stop at an element already kept, since its ancestors were marked along with
    // it.
    while (at && !keep[*at]) {
      keep[*at] = true;
      at = nodes[*at].parent;
    }
  }
  return keep;
}

// Takes the first element whose path equals the focused key; nothing when no key is set or the
// element has left the tree.
std::optional<std::uint32_t> focused_index(const A11yInputs& in) {
  if (!in.focus.focused_key) return std::nullopt;
  const auto& nodes = in.tree.nodes;
  for (std::uint32_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].path.view() == *in.focus.focused_key) return i;
  }
  return std::nullopt;
}

// The name a control's folded text children are measured against.
std::optional<std::string> item_name(const A11yInputs& in, const A11yItem& item) {
  const RetainedNode& n = in.tree.nodes[item.element];
  // Without a name nothing folds, so the children of a secure element keep their nodes.
  if (is_secure(n)) return std::nullopt;
  const Semantics* s = node_semantics(n);
  if (s && s->label && !is_blank(*s->label)) return *s->label;
  if (s && s->a11y_value && s->a11y_value->labelled_by) {
    if (const auto target = resolve_key_ref(in, item.element, *s->a11y_value->labelled_by)) {
      std::string text = a11y_text_of(in, *target);
      // A reference that leads to a blank text ends the search here, while one that leads to no
      // element falls through to the name from content.
      if (is_blank(text)) return std::nullopt;
      return text;
    }
  }
  if (role_features(item.role).name_from_content) {
    std::string text = subtree_text(in, item.element);
    if (!is_blank(text)) return text;
  }
  return std::nullopt;
}

bool has_activation(const RetainedNode& n) {
  const Handlers& h = n.handler_slots();
  return h.on_press || h.on_double_press || h.on_middle_press || h.on_secondary_press;
}

// An exact byte match after trimming: "Save" lies in "Save file", "save" does not. Callers rule
// out blank pieces first, since an empty string is found in any name.
bool contained(std::string_view name, std::string_view piece) {
  return name.find(icon::trim_unicode(piece)) != std::string_view::npos;
}

// Tells whether the control's name already speaks for this child, so that a node of its own would
// have the same words read twice. What can be edited, focused or pressed keeps its node whatever
// its text.
bool folds_into(const A11yInputs& in, std::uint32_t index, const std::string& name) {
  const RetainedNode& e = in.tree.nodes[index];
  const Semantics* s = node_semantics(e);
  if ((s && s->edit_field) || is_focusable(in.tree.nodes, index) || has_activation(e)) {
    return false;
  }
  // A text holding links keeps its node, which its link nodes hang under.
  if (e.text && (*e.text)->extras && !(*(*e.text)->extras)->links.empty()) return false;
  // A blank text does not fold, unlike an element that has neither text, grid nor label, which
  // does.
  if (const std::string* text = plain_text_of(e)) {
    return !is_blank(*text) && contained(name, *text);
  }
  if (e.visual && (*e.visual)->grid) return false;
  return !(s && s->label) || is_blank(*s->label) || contained(name, *s->label);
}

// What a grid's row nodes and caret are made from.
void add_grid(StampHash& h, const TextGrid& grid) {
  // Rows are reached through pointers but hashed by what they hold, so a new row object with the
  // same content leaves the hash as it was.
  h.add(grid.row_height).add(grid.column_width).add(std::uint64_t{grid.column_count});
  for (const auto& row : grid.rows) {
    h.add(std::string_view(row->text)).add(row->wraps);
    for (const GridRun& run : row->runs)
      h.add(std::string_view(run.text))
          .add(std::uint64_t{run.column})
          .add(std::uint64_t{run.width});
  }
  h.add(grid.caret.has_value());
  if (grid.caret) {
    h.add(grid.caret->row).add(std::uint64_t{grid.caret->column}).add(grid.caret->shown);
  }
}

// Hashes the inputs of an element's node. When the node comes to depend on something new, that has
// to be added here as well, or its change will not cause a rebuild. Child ids and the set size are
// added at the end of the tree pass.
std::uint64_t element_stamp(const A11yInputs& in, std::uint32_t index, A11yRole role,
                            const A11yPlacement& p, std::uint64_t signature) {
  const RetainedNode& e = in.tree.nodes[index];
  StampHash h;
  h.add(std::uint64_t{static_cast<std::uint8_t>(role)}).add(e.role).add(e.path.view()).add(e.key);
  if (const Semantics* s = node_semantics(e)) {
    h.add(s->label).add(std::uint64_t{s->disabled}).add(std::uint64_t{s->toggled}).add(s->expanded);
    h.add(s->heading_level)
        .add(std::uint64_t{static_cast<std::uint8_t>(s->live)})
        .add(s->exposes_scroll_state)
        .add(s->secure);
    if (e.extras) {
      h.add((*e.extras)->tooltip)
          .add(std::uint64_t{(*e.extras)->tooltip_when_truncated})
          .add(e.text_cut.has_value());
    }
    if (s->a11y_value) {
      const A11yValue& v = *s->a11y_value;
      h.add(v.numeric)
          .add(v.value)
          .add(v.min)
          .add(v.max)
          .add(v.step)
          .add(v.value_text)
          .add(v.position_in_set)
          .add(v.set_size)
          .add(v.description)
          .add(v.invalid)
          .add(v.read_only)
          .add(v.busy)
          .add(std::uint64_t{static_cast<std::uint8_t>(v.sort)});
      // What the keys name, rather than the keys: a renamed target
      // changes this element's name or description.
      for (const auto& key : {v.labelled_by, v.described_by}) {
        if (!key) continue;
        const auto target = resolve_key_ref(in, index, *key);
        h.add(target ? std::optional<std::string>(a11y_text_of(in, *target)) : std::nullopt);
      }
      // The node id of the active descendant goes in, so that moving from one descendant to
      // another changes the stamp of the element that points at it.
      if (const auto active = active_descendant_of(in, index)) {
        h.add(in.tree.nodes[*active].node_id);
      }
    }
    if (s->behaviour) {
      const Behaviour& b = **s->behaviour;
      h.add(std::uint64_t{b.selected})
          .add(std::uint64_t{b.modal})
          .add(std::uint64_t{b.focusable})
          .add(std::uint64_t{b.not_focusable})
          .add(static_cast<bool>(b.on_step));
    }
    if (s->edit_field) {
      const EditField& f = *s->edit_field;
      h.add(std::string_view(f.placeholder))
          .add(static_cast<bool>(f.buffer))
          .add(f.display_buffer.secure);
      const EditBuffer& b = f.display_buffer;
      // The text of a secure field stays out of the hash. Its length goes in below, so a longer or
      // shorter text still changes the stamp.
      if (!b.secure) h.add(b.text.view());
      h.add(b.anchor).add(b.head).add(b.composition.has_value()).add(b.text.view().size());
      if (in.field_scroll) h.add(in.field_scroll->last(e.path.view()));
    }
  }
  const Handlers& handlers = e.handler_slots();
  h.add(static_cast<bool>(handlers.on_press)).add(static_cast<bool>(handlers.on_secondary_press));
  if (const std::string* text = plain_text_of(e)) h.add(std::string_view(*text));
  if (e.text) h.add(std::uint64_t{(*e.text)->selectable}).add(e.text_generation);
  // An element past the end of the mask counts as 0.
  if (in.modal.mask)
    h.add(std::uint64_t{index < in.modal.mask->size() ? (*in.modal.mask)[index] : 0u});
  if (const ScrollState* st = in.scroll.find(e.node_id)) h.add(st->x).add(st->y).add(st->y_max);
  if (e.visual && (*e.visual)->grid) add_grid(h, **(*e.visual)->grid);
  for (float v : e.laid_rect)
    h.add(v);
  h.add(p.offset_x)
      .add(p.offset_y)
      .add(p.scroll_x)
      .add(p.scroll_y)
      .add(p.inside_scroll)
      .add(e.scale)
      .add(in.metrics.scale_factor);
  // The signature brings in the texts of the subtree, from which the element may take its name.
  // The row index catches a row that moved within its list while its own content stayed the same.
  h.add(signature).add(virtual_row_index(in, index));
  return h.value();
}

// The tooltip and status nodes are built together with the window, so what they show has to change
// the window's stamp. The count stands for the announced text, which lets the same text announced
// again be noticed.
std::uint64_t window_stamp(const A11yInputs& in) {
  StampHash h;
  h.add(in.metrics.logical_width)
      .add(in.metrics.logical_height)
      .add(in.metrics.scale_factor)
      .add(in.title)
      .add(std::uint64_t{in.window.announcement_count});
  if (in.tooltip) {
    h.add(std::string_view(in.tooltip->accessible_text));
    for (float v : in.tooltip->bubble)
      h.add(v);
  }
  return h.value();
}

}  // namespace

void narrow_to_parent(const A11yInputs& in, const RetainedNode& parent, A11yPlacement& p) {
  const ScrollState* st = in.scroll.find(parent.node_id);
  if (!st || !scrolls(parent)) return;
  // Clips intersect: an outer box from 100 to 500 and an inner one from 50 to 300 leave 100 to
  // 300.
  p.clip_top = std::max(p.clip_top, parent.laid_rect[1]);
  p.clip_bottom = std::min(p.clip_bottom, parent.laid_rect[3]);
  // With a scroll of 40 and a scale of 2, scroll_y grows by 80, and offset_y falls by 80 unless
  // the container exposes its scroll.
  const auto x = static_cast<float>(st->x * parent.scale);
  const auto y = static_cast<float>(st->y * parent.scale);
  p.scroll_x += x;
  p.scroll_y += y;
  // Layout places children where they stand unscrolled. A container
  // whose node exposes its scroll moves them on screen by its transform;
  // under any other the node's bounds take the shift themselves.
  const Semantics* s = node_semantics(parent);
  if (!(s && s->exposes_scroll_state)) {
    p.offset_x -= x;
    p.offset_y -= y;
  }
  p.inside_scroll = true;
}

A11yPlacement placement_of(const A11yInputs& in, std::uint32_t index) {
  const auto& nodes = in.tree.nodes;
  // The ancestors are gathered from the element upwards but applied from the root down, as in the
  // tree pass, so that the float sums come out the same and stamps made from either placement can
  // be compared.
  std::vector<std::uint32_t> chain;
  for (auto at = nodes[index].parent; at; at = nodes[*at].parent)
    chain.push_back(*at);
  // hidden and parent_item keep their defaults here, because the walk alone works them out.
  A11yPlacement p;
  p.clip_bottom = in.metrics.logical_height;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    narrow_to_parent(in, nodes[*it], p);
  return p;
}

std::optional<std::uint64_t> virtual_row_index(const A11yInputs& in, std::uint32_t index) {
  const RetainedNode& e = in.tree.nodes[index];
  // No index for the root, for an element without a key, or for one whose parent is not a known
  // virtual list or whose key that list does not hold.
  if (!in.lists || !e.parent || !e.key) return std::nullopt;
  const auto& entries = in.lists->entries();
  const auto list = entries.find(in.tree.nodes[*e.parent].path.view());
  if (list == entries.end()) return std::nullopt;
  const auto row = list->second.list.index_of_key(*e.key);
  if (!row) return std::nullopt;
  return static_cast<std::uint64_t>(*row);
}

A11yPlan a11y_tree_pass(const A11yInputs& in) {
  const auto& nodes = in.tree.nodes;
  const auto signatures = subtree_signatures(nodes);
  const auto keep = keep_set(nodes, in.modal);
  const auto focused = focused_index(in);

  A11yPlan plan;
  A11yPlacement window_place;
  window_place.clip_bottom = in.metrics.logical_height;
  // The window is item 0, which is where elements with no item above them hang.
  plan.items.push_back({.kind = A11yItemKind::Window,
                        .element = 0,
                        .set_size = std::nullopt,
                        .placement = window_place,
                        .node_id = kWindowNodeId,
                        .stamp = window_stamp(in),
                        .role = A11yRole::Window});

  std::vector<A11yPlacement> placements(nodes.size());
  // One slot per item: the outer optional tells whether the name was looked up, the inner one
  // whether there is a name. A control with many children thus has its name worked out once.
  std::vector<std::optional<std::optional<std::string>>> names;
  for (std::uint32_t i = 0; i < nodes.size(); ++i) {
    const RetainedNode& e = nodes[i];
    A11yPlacement p = e.parent ? placements[*e.parent] : window_place;
    if (e.parent) narrow_to_parent(in, nodes[*e.parent], p);
    p.hidden = p.hidden || hidden_by_itself(e) || (!keep.empty() && !keep[i]);
    // Stored before the early exits below, since the children of an element without a node still
    // read it and hang under the nearest item above.
    placements[i] = p;
    if (p.hidden) continue;

    auto role = a11y_role_of(in, i);
    if (!role) continue;
    // This reference holds until the push_back further down, which may move the items.
    const A11yItem& parent_item = plan.items[p.parent_item];
    if (parent_item.kind == A11yItemKind::Element &&
        role_features(parent_item.role).folds_text_children) {
      names.resize(plan.items.size());
      auto& name = names[p.parent_item];
      if (!name) name = item_name(in, parent_item);
      // The folded element gets no item, yet its children are still visited and tested against the
      // same control.
      if (*name && folds_into(in, i, **name)) continue;
    }

    const std::uint64_t id = element_node_id(e.node_id);
    const Semantics* s = node_semantics(e);
    if (s && s->exposes_scroll_state && scrolls(e) && in.scroll.find(e.node_id)) {
      plan.refresh.push_back({i, p});
    }
    if (s && s->edit_field) plan.text_fields.push_back({i, p});
    // A long field stands in both lists. The stamp taken here is the one the update compares with
    // the cache.
    if (s && s->edit_field && is_long_field(e)) {
      plan.long_fields.push_back({i, p, long_field_stamp(in, i, p)});
    }
    if (s && s->a11y_value && s->a11y_value->position_in_set && s->a11y_value->set_size) {
      // The set size that a child states is given to the item it hangs under; if several state
      // one, the last in tree order counts.
      plan.items[p.parent_item].set_size = *s->a11y_value->set_size;
    }
    plan.edges.push_back({p.parent_item, id});
    // A focused element that is hidden, folded or without a role does not set the focus.
    if (focused && *focused == i) plan.focus = id;
    plan.items.push_back({.kind = A11yItemKind::Element,
                          .element = i,
                          .set_size = std::nullopt,
                          .placement = p,
                          .node_id = id,
                          .stamp = element_stamp(in, i, *role, p, signatures[i]),
                          .role = *role});
    // From here on the children of this element find its new item as their parent; until now the
    // placement named the item above.
    placements[i].parent_item = static_cast<std::uint32_t>(plan.items.size() - 1);
  }

  // Mixing in the child ids makes a parent be built again when a child comes or goes, even if its
  // own data is unchanged.
  for (const A11yEdge& edge : plan.edges) {
    A11yItem& item = plan.items[edge.parent_item];
    item.stamp = stamp_mix(item.stamp, edge.child);
  }
  // Children visited after an item was stamped may have set its size, so the size can enter the
  // stamp only after the walk.
  for (A11yItem& item : plan.items) {
    item.stamp = StampHash().add(item.stamp).add(item.set_size).value();
  }
  return plan;
}

}  // namespace tarn
