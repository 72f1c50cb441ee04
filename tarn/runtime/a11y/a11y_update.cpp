/*
 * Turns the tree pass's plan into AT-SPI nodes and sends those that differ from a cache of what
 * was sent before. A fingerprint of the inputs picks the path: nothing to do, a refresh of scroll
 * containers and fields alone, or a full pass with its sweep. The full pass raises a generation
 * number, marks what is still alive with it and drops the rest from the cache. It also stores the
 * lists of elements that later refreshes work from, which hold element indexes and so fit that
 * tree alone. Both paths leave flags in the state that tell whether structure or location changed.
 */
#include "tarn/runtime/a11y/a11y_update.h"

#include <cstdint>
#include <variant>

#include "tarn-text/icon/attrs.h"
#include "tarn/runtime/a11y/a11y_inputs.h"
#include "tarn/runtime/a11y/a11y_long_field.h"
#include "tarn/runtime/a11y/a11y_text_nodes.h"
#include "tarn/runtime/a11y/a11y_texts.h"
#include "tarn/runtime/a11y/a11y_tree_pass.h"
#include "tarn/runtime/a11y/stamp_hash.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/paint/help.h"
#include "tarn/runtime/scroll/scroll_state.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/runtime/virtual_list/table.h"
#include "tarn/runtime/window_link/window_state.h"

namespace tarn {

namespace {

// How young an announcement must be, when a full build after activation runs, for its text to be
// held back.
constexpr auto kAnnouncementHold = std::chrono::milliseconds(1500);

atspi::Node window_node(const A11yInputs& in, std::string_view stored_title) {
  atspi::Node n;
  n.role = A11yRole::Window;
  // Bounds are in logical units, and the window's transform brings them to the scale of the
  // screen. The caller fills in the children.
  n.transform = atspi::Affine::scale(in.metrics.scale_factor);
  n.bounds = atspi::Rect{0, 0, snap_to_32nd(in.metrics.logical_width),
                         snap_to_32nd(in.metrics.logical_height)};
  // The title stored at activation stands in while the inputs have none.
  const std::string_view title = in.title.empty() ? stored_title : in.title;
  if (!title.empty()) n.label = std::string(title);
  return n;
}

// The shown tooltip's bubble, named by its text.
atspi::Node tooltip_node(const TooltipRecord& tooltip) {
  atspi::Node n;
  n.role = A11yRole::Tooltip;
  n.label = tooltip.accessible_text;
  // The bubble is a corner and a size, while Rect takes two corners: x 10 and width 50 give a
  // right edge of 60. A negative size counts as 0.
  const auto& [x, y, w, h] = tooltip.bubble;
  const double x0 = snap_to_32nd(x);
  const double y0 = snap_to_32nd(y);
  n.bounds = atspi::Rect{x0, y0, x0 + snap_to_32nd(std::max(w, 0.0f)),
                         y0 + snap_to_32nd(std::max(h, 0.0f))};
  return n;
}

// The size of set of a virtual list and the place of a keyed row in it.
void place_in_virtual_list(const A11yInputs& in, std::uint32_t index, atspi::Node& node) {
  if (!in.lists) return;
  const auto& entries = in.lists->entries();
  const auto list = entries.find(in.tree.nodes[index].path.view());
  // The size is the list's own row count, not the number of rows that have an element in the tree.
  if (list != entries.end()) node.size_of_set = list->second.list.row_count();
  // A position the node already has wins over the row index.
  if (!node.position_in_set) node.position_in_set = virtual_row_index(in, index);
}

// The node that carries announcements; two equal texts in a row differ
// by a trailing zero-width space, so that both are read.
atspi::Node status_node(const A11yInputs& in, bool hold) {
  atspi::Node n;
  n.role = A11yRole::Status;
  n.bounds = atspi::Rect{0, 0, 1, 1};
  n.live = atspi::Live::Polite;
  const std::string& text = in.window.announcement;
  // The node exists even with nothing to announce, so that a later text arrives as a change to a
  // node already known.
  if (is_blank(text)) return n;
  if (in.window.politeness == Politeness::Assertive) n.live = atspi::Live::Assertive;
  if (!hold) {
    n.label = text;
    // Counts 3 and 4 with the same text give a plain label and then one with the suffix, so the
    // second differs from the first.
    if (in.window.announcement_count % 2 == 0) *n.label += "\u200B";
  }
  return n;
}

std::optional<std::uint32_t> focused_by_path(const A11yInputs& in) {
  if (!in.focus.focused_key) return std::nullopt;
  const auto& nodes = in.tree.nodes;
  for (std::uint32_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].path.view() == *in.focus.focused_key) return i;
  }
  return std::nullopt;
}

// Which shaped text a field shows: its layout or paragraph list, known
// by its record's address while the node holds it, 0 before it is shaped.
// The fingerprint reads this rather than the text, which a long field
// would have hashed whole on every turn.
std::uint64_t shaped_text_identity(const RetainedNode& node) {
  if (!node.measured_text) return 0;
  return std::visit([](const auto& shaped) { return reinterpret_cast<std::uintptr_t>(&*shaped); },
                    *node.measured_text);
}

bool moved(const atspi::Node& a, const atspi::Node& b) {
  return a.bounds != b.bounds || a.transform != b.transform;
}

// The text sub-nodes among an element's children: ids of the element's
// own with a sub-id.
bool is_sub_node_of(std::uint64_t child, std::uint64_t element) {
  // Child elements have a retained id of their own, so a list that mixes runs and elements can be
  // told apart by id alone.
  return retained_id_of(child) == retained_id_of(element) && sub_id_of(child) != 0;
}

// An item seen alive, and with it the sub-nodes it keeps (the window's
// are the tooltip and status nodes).
void mark_generation(A11yState& state, NodeCacheEntry& entry, std::uint64_t id,
                     std::uint32_t generation, bool keeps_sub_nodes) {
  entry.generation = generation;
  // For a rebuilt item the sub-nodes are left unmarked: those built again get the new generation
  // when stored, and the others fall to the sweep.
  if (!keeps_sub_nodes) return;
  for (std::uint64_t child : entry.node.children) {
    if (!is_sub_node_of(child, id)) continue;
    if (auto sub = state.cache.find(child); sub != state.cache.end()) {
      sub->second.generation = generation;
    }
  }
}

// Builds a text field again with its runs; what differs from the cache
// goes into the update, runs it no longer has leave the cache.
bool refresh_text_field(A11yState& state, const A11yInputs& in, const A11yRefreshEntry& entry,
                        A11yUpdate& update) {
  auto role = a11y_role_of(in, entry.element);
  // A field that has no role or no cached node got none in the last full pass, and a refresh does
  // not add one.
  if (!role) return false;
  const std::uint64_t id = element_node_id(in.tree.nodes[entry.element].node_id);
  auto it = state.cache.find(id);
  if (it == state.cache.end()) return false;
  atspi::Node node = build_a11y_node(in, entry.element, *role, entry.placement);
  A11yTextSubnodes text = a11y_text_subnodes(in, entry.element, node, entry.placement);
  // A copy, since the cache is changed below while this list is still needed.
  const std::vector<std::uint64_t> old_children = it->second.node.children;
  // New text nodes come first, then the child elements in their old order, which a refresh does
  // not change.
  node.children = std::move(text.head);
  for (std::uint64_t child : old_children) {
    if (!is_sub_node_of(child, id)) node.children.push_back(child);
  }
  // The size of set was worked out from the plan or the virtual list, so it is taken over from the
  // cached node.
  if (it->second.node.size_of_set) node.size_of_set = it->second.node.size_of_set;
  // The raised stamp no longer equals the one the tree pass gave. If the field later returns to
  // the state that had stamp S, the pass computes S, finds S + 1 and builds the node again,
  // instead of keeping one that a refresh has changed since.
  const std::uint64_t stamp = it->second.stamp + 1;
  // A refresh starts no new generation, so new sub-nodes join that of their field.
  const std::uint32_t generation = it->second.generation;
  bool changed = false;
  for (auto& [sub_id, sub] : text.nodes) {
    auto& cached = state.cache[sub_id];
    if (cached.node != sub || cached.generation != generation) {
      cached = {sub, stamp, generation};
      update.nodes.emplace_back(sub_id, std::move(sub));
      changed = true;
    }
  }
  for (std::uint64_t child : old_children) {
    if (is_sub_node_of(child, id) &&
        std::find(node.children.begin(), node.children.end(), child) == node.children.end()) {
      // The removal itself is not sent; it shows in the field's new list of children.
      state.cache.erase(child);
    }
  }
  // Looked up again, because entries were added and erased since the first lookup.
  it = state.cache.find(id);
  it->second.stamp = stamp;
  if (node != it->second.node) {
    it->second.node = node;
    update.nodes.emplace_back(id, std::move(node));
    changed = true;
  }
  return changed;
}

// Step 8 of a full build: long fields whose stamp the cache holds keep
// their pieces; the others are exposed anew. Answers the kept containers.
std::vector<std::uint64_t> expose_long_fields(const A11yState& state, const A11yInputs& in,
                                              const std::vector<A11yLongFieldEntry>& fields,
                                              std::vector<BuiltNode>& built) {
  std::vector<std::uint64_t> kept;
  for (const A11yLongFieldEntry& f : fields) {
    const std::uint64_t container =
        long_field_container_id(element_node_id(in.tree.nodes[f.element].node_id));
    // After activation nothing may be kept, as the full tree has to be sent.
    if (!state.full_pending) {
      auto it = state.cache.find(container);
      if (it != state.cache.end() && it->second.stamp == f.stamp) {
        kept.push_back(container);
        continue;
      }
    }
    // The container and its pieces share one stamp, so looking at the container is enough to judge
    // them all.
    for (auto& [id, node] : long_field_nodes(in, f.element, f.placement))
      built.push_back({std::move(node), id, f.stamp});
  }
  return kept;
}

// A kept container stays alive with every piece it holds.
void keep_long_field(A11yState& state, std::uint64_t container, std::uint32_t generation) {
  auto it = state.cache.find(container);
  // mark_generation goes one level down and passes over rebuilt items, so the pieces under a
  // container have to be marked here or the sweep would drop them.
  if (it == state.cache.end()) return;
  it->second.generation = generation;
  for (std::uint64_t piece : it->second.node.children) {
    if (auto p = state.cache.find(piece); p != state.cache.end()) p->second.generation = generation;
  }
}

// What re-windowing did: structure when a piece came or went or a list of children changed,
// location when a node that stayed got new bounds.
struct LongFieldChange {
  bool structure = false;
  bool location = false;
};

// The refresh's re-windowing of one long field: pieces the window no
// longer shows leave the cache, new and changed ones are sent.
LongFieldChange rewindow_long_field(A11yState& state, const A11yInputs& in, std::uint32_t element,
                                    A11yUpdate& update) {
  LongFieldChange change;
  // Made anew rather than taken from the last tree pass, because scrolling since then may have
  // moved the field.
  const A11yPlacement placement = placement_of(in, element);
  const std::uint64_t stamp = long_field_stamp(in, element, placement);
  const std::uint64_t container =
      long_field_container_id(element_node_id(in.tree.nodes[element].node_id));
  auto cached = state.cache.find(container);
  if (cached != state.cache.end() && cached->second.stamp == stamp) return change;
  auto nodes = long_field_nodes(in, element, placement);
  if (cached != state.cache.end()) {
    // Relies on long_field_nodes giving the container first, and at least that one node.
    const std::vector<std::uint64_t>& now = nodes.front().second.children;
    for (std::uint64_t old : cached->second.node.children) {
      if (std::find(now.begin(), now.end(), old) != now.end()) continue;
      state.cache.erase(old);
      change.structure = true;
    }
  }
  for (auto& [id, node] : nodes) {
    auto [it, added] = state.cache.try_emplace(id);
    NodeCacheEntry& entry = it->second;
    // An equal node is not sent, but it still takes the new stamp. Otherwise an unchanged
    // container would keep its old stamp and the pieces would be made again on the next refresh.
    if (!added && entry.node == node) {
      entry.stamp = stamp;
      entry.generation = state.generation;
      continue;
    }
    if (added) {
      change.structure = true;
    } else {
      change.structure = change.structure || entry.node.children != node.children;
      change.location = change.location || entry.node.bounds != node.bounds;
    }
    // The cache takes its copy before the node is moved into the update.
    entry = {node, stamp, state.generation};
    update.nodes.emplace_back(id, std::move(node));
  }
  return change;
}

}  // namespace

// Evens out the two parts that a refresh can deal with and compares all the rest. A field added to
// the fingerprint therefore counts as structure unless it is evened out here too.
bool ChangeFingerprint::same_structure(const ChangeFingerprint& o) const {
  ChangeFingerprint a = *this;
  a.scroll_offsets = o.scroll_offsets;
  a.fields = o.fields;
  return a == o;
}

// A slot already in use keeps its cache and generation. The pending flag and the invalid
// fingerprint rule out both short paths, so the next update builds everything.
void A11yState::activate(std::optional<A11yState>& slot, std::string title) {
  if (!slot) slot.emplace();
  slot->full_pending = true;
  slot->fingerprint.valid = false;
  slot->title = std::move(title);
}

// Meant to be cheap enough for each turn: it reads counters, sizes and positions and leaves field
// texts unhashed.
ChangeFingerprint change_fingerprint(const A11yInputs& in) {
  ChangeFingerprint f;
  f.valid = true;
  f.commits = in.commit_generation;
  f.scroll_offsets = in.scroll.offsets_hash();
  StampHash fields;
  for (const RetainedNode& n : in.tree.nodes) {
    if (n.semantics && (*n.semantics)->edit_field) {
      const EditBuffer& b = (*n.semantics)->edit_field->display_buffer;
      // The address of a shaped text can come up again for a later one, so the generation and
      // revision counters are hashed beside it. Anchor and head catch a caret that moves while the
      // text stays.
      fields.add(n.node_id)
          .add(shaped_text_identity(n))
          .add(n.text_generation)
          .add(b.text_revision)
          .add(std::uint64_t{b.text.view().size()})
          .add(b.anchor)
          .add(b.head);
    }
  }
  f.fields = fields.value();
  f.focus = StampHash().add(in.focus.focused_key).add(in.focus.focused_link).value();
  f.title = StampHash().add(in.title).value();
  f.width = in.metrics.logical_width;
  f.height = in.metrics.logical_height;
  f.scale = in.metrics.scale_factor;
  f.announcements = in.window.announcement_count;
  if (in.tooltip) {
    StampHash tooltip;
    tooltip.add(std::string_view(in.tooltip->accessible_text));
    for (float v : in.tooltip->bubble)
      tooltip.add(v);
    f.tooltip = tooltip.value();
  }
  return f;
}

// rebuild holds one flag per plan item, in the same order. Items without the flag are skipped, and
// their cached nodes stay in use.
std::vector<BuiltNode> a11y_assemble_nodes(const A11yInputs& in, const A11yPlan& plan,
                                           const std::vector<bool>& rebuild,
                                           std::string_view stored_title, bool hold) {
  std::vector<std::vector<std::uint64_t>> children(plan.items.size());
  for (const A11yEdge& edge : plan.edges) {
    if (rebuild[edge.parent_item]) children[edge.parent_item].push_back(edge.child);
  }
  std::vector<BuiltNode> built;
  // Room for the tooltip and status nodes, which have no item in the plan.
  built.reserve(plan.items.size() + 2);
  for (std::size_t i = 0; i < plan.items.size(); ++i) {
    if (!rebuild[i]) continue;
    const A11yItem& item = plan.items[i];
    if (item.kind == A11yItemKind::Window) {
      atspi::Node window = window_node(in, stored_title);
      window.children = std::move(children[i]);
      if (in.tooltip) {
        window.children.push_back(kTooltipNodeId);
        // Both extra nodes carry the window's stamp, as they are rebuilt with it and not on their
        // own.
        built.push_back({tooltip_node(*in.tooltip), kTooltipNodeId, item.stamp});
      }
      window.children.push_back(kStatusNodeId);
      built.push_back({status_node(in, hold), kStatusNodeId, item.stamp});
      built.push_back({std::move(window), kWindowNodeId, item.stamp});
      continue;
    }
    atspi::Node node = build_a11y_node(in, item.element, item.role, item.placement);
    place_in_virtual_list(in, item.element, node);
    // A set size stated by the children replaces the row count of a virtual list.
    if (item.set_size) node.size_of_set = *item.set_size;
    A11yTextSubnodes text = a11y_text_subnodes(in, item.element, node, item.placement);
    // The text nodes come before the child elements, the same order that refresh_text_field keeps.
    node.children = std::move(text.head);
    node.children.insert(node.children.end(), children[i].begin(), children[i].end());
    built.push_back({std::move(node), item.node_id, item.stamp});
    for (auto& [id, sub] : text.nodes)
      built.push_back({std::move(sub), id, item.stamp});
  }
  return built;
}

// Answers nothing for an empty tree or when the inputs are as they were. The steps of a full build
// depend on their order: cached stamps are read before the cache is written, and the sweep comes
// after all that lives has been marked.
std::optional<A11yUpdate> a11y_tree_update(A11yState& state, const A11yInputs& in,
                                           std::chrono::steady_clock::time_point now) {
  if (in.tree.nodes.empty()) return std::nullopt;
  const ChangeFingerprint fingerprint = change_fingerprint(in);
  if (!state.full_pending && !state.announcement_hold && state.fingerprint.valid &&
      fingerprint == state.fingerprint) {
    return std::nullopt;
  }
  // With nothing but scroll offsets or field state changed, the stored element indexes still name
  // the same elements, and the tree need not be walked.
  if (!state.full_pending && state.fingerprint.valid &&
      fingerprint.same_structure(state.fingerprint)) {
    return a11y_refresh(state, in, fingerprint);
  }

  A11yPlan plan = a11y_tree_pass(in);
  // An announcement made 400 ms before such a build is held, one made 1500 ms before is not.
  // Builds without a pending activation do not hold.
  const bool hold = state.full_pending && in.window.announcement_at &&
                    now - *in.window.announcement_at < kAnnouncementHold;

  // One look into the cache per item; its entries stay where they are
  // until the sweep.
  std::vector<A11yNodeStamp> stamps;
  std::vector<std::optional<std::uint64_t>> previous;
  std::vector<NodeCacheEntry*> cached;
  stamps.reserve(plan.items.size());
  previous.reserve(plan.items.size());
  cached.reserve(plan.items.size());
  for (const A11yItem& item : plan.items) {
    stamps.push_back({item.node_id, item.stamp});
    auto it = state.cache.find(item.node_id);
    cached.push_back(it == state.cache.end() ? nullptr : &it->second);
    previous.push_back(cached.back() ? std::optional(cached.back()->stamp) : std::nullopt);
  }
  // The flag for the window comes from the hold that the previous full build left in the state,
  // not from the one just worked out.
  const std::vector<bool> rebuild =
      a11y_changed_flags(stamps, previous, state.full_pending, state.announcement_hold);
  std::vector<BuiltNode> built = a11y_assemble_nodes(in, plan, rebuild, state.title, hold);
  const std::vector<std::uint64_t> kept_containers =
      expose_long_fields(state, in, plan.long_fields, built);

  // Remembered here because the pending flag is cleared before the update is finished.
  const bool first = state.full_pending;
  state.fingerprint = fingerprint;
  state.full_pending = false;
  state.announcement_hold = hold;
  const std::uint32_t generation = ++state.generation;

  // A rebuilt item brings its sub-nodes along; an unchanged one keeps
  // those it had.
  for (std::size_t i = 0; i < plan.items.size(); ++i) {
    // An item new to the cache has no entry to mark; it gets its generation when its built node is
    // stored below.
    if (cached[i])
      mark_generation(state, *cached[i], plan.items[i].node_id, generation, !rebuild[i]);
  }
  for (std::uint64_t container : kept_containers)
    keep_long_field(state, container, generation);
  bool structure = false;
  bool location = false;
  A11yUpdate update;
  update.nodes.reserve(built.size());
  for (BuiltNode& b : built) {
    // The cache takes a copy in place: a kept entry reuses its storage.
    auto [it, added] = state.cache.try_emplace(b.id);
    if (added) {
      structure = true;
    } else {
      // Compared before the cached node is overwritten, which would hide the change.
      structure = structure || it->second.node.children != b.node.children;
      location = location || moved(it->second.node, b.node);
    }
    it->second.node = b.node;
    it->second.stamp = b.stamp;
    it->second.generation = generation;
    update.nodes.emplace_back(b.id, std::move(b.node));
  }
  // Counted after the new nodes went in, so a smaller size afterwards means that the sweep removed
  // something.
  const std::size_t before = state.cache.size();
  std::erase_if(state.cache,
                [&](const auto& entry) { return entry.second.generation != generation; });
  structure = structure || state.cache.size() != before;
  state.structure_changed = structure;
  state.location_changed = location;
  state.refresh = std::move(plan.refresh);
  state.text_fields = std::move(plan.text_fields);
  // Long fields are kept by index alone, as a refresh makes their placement anew; the two lists
  // above keep the placement from the pass.
  state.long_fields.clear();
  for (const A11yLongFieldEntry& f : plan.long_fields)
    state.long_fields.push_back(f.element);

  // The tree's own data goes with the first update after an activation and is left out of later
  // ones.
  if (first) update.tree = atspi::TreeInfo{kWindowNodeId, "Tarn", "0.0.1"};
  update.focus = plan.focus;
  return update;
}

// Works on the lists left by the last full pass and needs a tree of the same structure. It answers
// an update even when no node differs, since the focus is part of it.
A11yUpdate a11y_refresh(A11yState& state, const A11yInputs& in,
                        const ChangeFingerprint& fingerprint) {
  A11yUpdate update;
  bool location = false;
  for (const A11yRefreshEntry& entry : state.refresh) {
    if (entry.element >= in.tree.nodes.size()) continue;
    auto role = a11y_role_of(in, entry.element);
    if (!role) continue;
    atspi::Node node = build_a11y_node(in, entry.element, *role, entry.placement);
    const std::uint64_t id = element_node_id(in.tree.nodes[entry.element].node_id);
    auto it = state.cache.find(id);
    if (it == state.cache.end()) continue;
    // Children are not rebuilt here, so the cached ones are put in before the comparison; without
    // them a container with children would differ on every refresh.
    node.children = it->second.node.children;
    if (it->second.node.size_of_set) node.size_of_set = it->second.node.size_of_set;
    if (node != it->second.node) {
      it->second.node = node;
      update.nodes.emplace_back(id, std::move(node));
      location = true;
    }
    // Raised even when the node came out equal, so that the next full pass builds the element
    // again.
    ++it->second.stamp;
  }
  for (const A11yRefreshEntry& entry : state.text_fields) {
    if (entry.element >= in.tree.nodes.size()) continue;
    // The call stands before the "or", so that it still runs once location is true.
    location = refresh_text_field(state, in, entry, update) || location;
  }
  bool structure = false;
  for (std::uint32_t element : state.long_fields) {
    // Tested again, because a field may have stopped being long since the last pass.
    if (element >= in.tree.nodes.size() || !is_long_field(in.tree.nodes[element])) continue;
    const LongFieldChange change = rewindow_long_field(state, in, element, update);
    structure = structure || change.structure;
    location = location || change.location;
  }
  state.fingerprint = fingerprint;
  state.structure_changed = structure;
  state.location_changed = location;
  // The window takes the focus when no element has it or when the focused one has no cached node,
  // so the update does not point at a node that was not sent.
  update.focus = kWindowNodeId;
  if (auto focused = focused_by_path(in)) {
    const std::uint64_t candidate = element_node_id(in.tree.nodes[*focused].node_id);
    if (state.cache.contains(candidate)) update.focus = candidate;
  }
  return update;
}

}  // namespace tarn
