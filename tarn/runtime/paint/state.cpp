#include "tarn/runtime/paint/state.h"

#include <algorithm>
#include <limits>
#include <tuple>
#include <variant>

#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/keep/check_key.h"
#include "tarn/runtime/paint/keep/keep.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/paint/text_flights.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn::paint {
namespace {

constexpr std::uint32_t kNoNode = std::numeric_limits<std::uint32_t>::max();

// Children lists: slot 0 holds the roots, slot i + 1 the children of node
// i, each list in the order the nodes are linked.
struct ChildLists {
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> next;

  [[nodiscard]] std::uint32_t slot_of(const OrderNode& node) const {
    return node.parent ? *node.parent + 1 : 0;
  }
};

void link_first(ChildLists& lists, std::span<const OrderNode> nodes, std::uint32_t i) {
  const std::uint32_t slot = lists.slot_of(nodes[i]);
  lists.next[i] = lists.first[slot];
  lists.first[slot] = i;
}

ChildLists child_lists(std::span<const OrderNode> nodes, TreeFlags flags) {
  const auto n = static_cast<std::uint32_t>(nodes.size());
  ChildLists lists{std::vector<std::uint32_t>(n + 1, kNoNode),
                   std::vector<std::uint32_t>(n, kNoNode)};
  if (!flags.layering && !flags.z_order) {
    for (std::uint32_t i = n; i-- > 0;)
      link_first(lists, nodes, i);
    return lists;
  }
  std::vector<std::uint32_t> sorted(n);
  for (std::uint32_t i = 0; i < n; ++i)
    sorted[i] = i;
  const auto key = [&](std::uint32_t i) {
    return std::tuple(nodes[i].z, flags.layering ? nodes[i].layer_class : LayerClass::Plain, i);
  };
  std::ranges::stable_sort(sorted,
                           [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
    link_first(lists, nodes, *it);
  return lists;
}

bool is_raised(std::span<const std::uint32_t> raised, std::uint32_t i) {
  return std::ranges::binary_search(raised, i);
}

void sort_unique(std::vector<std::uint32_t>& v) {
  std::ranges::sort(v);
  v.erase(std::ranges::unique(v).begin(), v.end());
}

std::vector<std::uint32_t> raised_set(std::span<const OrderNode> nodes,
                                      std::span<const std::uint32_t> flying, TreeFlags flags) {
  std::vector<std::uint32_t> raised;
  for (const std::uint32_t i : flying) {
    if (i < nodes.size()) raised.push_back(i);
  }
  if (flags.on_top) {
    for (std::uint32_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i].on_top) raised.push_back(i);
    }
  }
  sort_unique(raised);
  return raised;
}

// The nearest raised node among `i` and its ancestors.
std::optional<std::uint32_t> raised_group(std::span<const OrderNode> nodes,
                                          std::span<const std::uint32_t> raised, std::uint32_t i) {
  for (std::optional<std::uint32_t> at = i; at && *at < nodes.size(); at = nodes[*at].parent) {
    if (is_raised(raised, *at)) return *at;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> first_with_key(std::span<const OrderNode> nodes, std::uint32_t before,
                                            std::string_view key) {
  for (std::uint32_t t = 0; t < before; ++t) {
    if (nodes[t].key == key) return t;
  }
  return std::nullopt;
}

// Raises, pass after pass, the nodes whose attach key names a node of a
// raised group they are not already painted with.
void raise_attached(std::span<const OrderNode> nodes, std::vector<std::uint32_t>& raised,
                    std::vector<std::uint32_t>& attached) {
  attached.clear();
  for (bool added = true; added;) {
    added = false;
    for (std::uint32_t n = 1; n < nodes.size(); ++n) {
      if (!nodes[n].attach_key || is_raised(raised, n)) continue;
      const std::optional<std::uint32_t> target = first_with_key(nodes, n, *nodes[n].attach_key);
      if (!target) continue;
      const std::optional<std::uint32_t> group = raised_group(nodes, raised, *target);
      if (!group || raised_group(nodes, raised, n) == group) continue;
      raised.insert(std::ranges::upper_bound(raised, n), n);
      attached.push_back(n);
      added = true;
    }
  }
  std::ranges::sort(attached);
}

// Pre-order over the child lists from `start`, skipping every raised node
// but `start` with its subtree; `stop` is where climbing ends.
void walk_group(std::span<const OrderNode> nodes, const ChildLists& lists,
                std::span<const std::uint32_t> raised, std::uint32_t start,
                std::optional<std::uint32_t> stop, std::vector<std::uint32_t>& order) {
  std::uint32_t at = start;
  while (at != kNoNode) {
    const bool skip = at != start && is_raised(raised, at);
    if (!skip) order.push_back(at);
    std::uint32_t next = skip ? kNoNode : lists.first[at + 1];
    for (std::uint32_t up = at; next == kNoNode;) {
      if (stop && up == *stop) return;
      next = lists.next[up];
      if (next != kNoNode) break;
      if (!nodes[up].parent) return;
      up = *nodes[up].parent;
    }
    at = next;
  }
}

void walk_roots(std::span<const OrderNode> nodes, const ChildLists& lists,
                std::span<const std::uint32_t> raised, std::vector<std::uint32_t>& order) {
  std::uint32_t root = lists.first[0];
  while (root != kNoNode && is_raised(raised, root))
    root = lists.next[root];
  if (root == kNoNode) return;
  walk_group(nodes, lists, raised, root, std::nullopt, order);
}

bool is_identity(std::span<const std::uint32_t> order, std::size_t n) {
  if (order.size() != n) return false;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (order[i] != i) return false;
  }
  return true;
}

// Whether node `i` follows the nodes before it as a pre-order stores it:
// a root comes first or follows a closed subtree, a child follows its
// parent or the end of an earlier sibling's subtree. Each node closes the
// subtrees it climbs out of, so the climbs take a step per node in all.
// Inlined into the loops over the nodes: the call cost as much as the climb.
template <class Node>
[[gnu::always_inline]] inline bool follows_in_pre_order(std::span<const Node> nodes,
                                                        std::uint32_t i) {
  const std::optional<std::uint32_t>& parent = nodes[i].parent;
  if (i == 0 || !parent) return i != 0 || !parent;
  const std::uint32_t p = *parent;
  if (p >= i) return false;
  for (std::uint32_t open = i - 1; open != p;) {
    const std::optional<std::uint32_t>& up = nodes[open].parent;
    if (!up) return false;
    open = *up;
  }
  return true;
}

// Whether every node follows its parent and each subtree is one run, with
// siblings in array order: then the walk without raised nodes or sorting
// visits the nodes in array order.
template <class Node>
bool stored_in_pre_order(std::span<const Node> nodes) {
  for (std::uint32_t i = 0; i < nodes.size(); ++i)
    if (!follows_in_pre_order(nodes, i)) return false;
  return true;
}

bool reorders(TreeFlags flags) {
  return flags.layering || flags.on_top || flags.z_order;
}

bool is_sticky(const RetainedNode& n) {
  return n.semantics && (*n.semantics)->sticky;
}

OrderNode order_node(const RetainedNode& n) {
  OrderNode o;
  o.parent = n.parent;
  if (n.key) o.key = *n.key;
  if (n.extras && (*n.extras)->anchor) o.attach_key = (*n.extras)->anchor->key;
  o.on_top = (n.el_flags & El::kOnTop) != 0;
  if (n.visual) o.z = (*n.visual)->z;
  const bool dismissable = n.handler_slots().dismiss_mode != DismissMode::Empty;
  o.layer_class = o.attach_key || dismissable ? LayerClass::AttachedOrDismissable
                  : is_sticky(n)              ? LayerClass::HeldOrSticky
                                              : LayerClass::Plain;
  return o;
}

// What of the order the nodes ask for, whether some node sticks, and
// whether the nodes are stored in pre-order.
struct OrderFeatures {
  TreeFlags flags;
  bool sticky = false;
  bool pre_order = true;

  [[nodiscard]] bool plain() const { return !reorders(flags) && !sticky && pre_order; }
};

// The bits of a node's side records the order reads.
constexpr std::uint8_t kLayeringBit = 1;
constexpr std::uint8_t kZOrderBit = 2;
constexpr std::uint8_t kStickyBit = 4;
constexpr std::uint8_t kOnTopBit = 8;

std::uint8_t declared_order_bits(const RetainedNode& n) {
  const bool attached = n.extras && (*n.extras)->anchor;
  // A node without handlers has the empty set's, which dismisses nothing.
  const bool dismissable = n.handlers && (*n.handlers)->dismiss_mode != DismissMode::Empty;
  const bool sticks = is_sticky(n);
  const bool z = n.visual && (*n.visual)->z != 0;
  const bool on_top = (n.el_flags & El::kOnTop) != 0;
  return static_cast<std::uint8_t>((attached || dismissable || sticks ? kLayeringBit : 0) |
                                   (z ? kZOrderBit : 0) | (sticks ? kStickyBit : 0) |
                                   (on_top ? kOnTopBit : 0));
}

// A commit hands a node an old revision only when it declares the same
// records and flags, closures apart: a node keeping the revision its note
// holds has the bits noted, and only a node of a new revision is read
// again. Inlined into the loops over the nodes and the walk's fill.
[[gnu::always_inline]] inline std::uint8_t noted_order_bits(const RetainedNode& n,
                                                            OrderNote& note) {
  if (n.revision == 0 || note.revision != n.revision)
    note = {.revision = n.revision, .bits = declared_order_bits(n)};
  return note.bits;
}

OrderFeatures features_of_bits(unsigned bits, bool pre_order) {
  return {.flags = {.layering = (bits & kLayeringBit) != 0,
                    .on_top = (bits & kOnTopBit) != 0,
                    .z_order = (bits & kZOrderBit) != 0},
          .sticky = (bits & kStickyBit) != 0,
          .pre_order = pre_order};
}

// One node's part of the order's features: its noted bits joined to
// `bits`, and whether the nodes so far follow in pre-order. The pass over
// the nodes and the walk's fill both take each node this way.
[[gnu::always_inline]] inline void note_order(std::span<const RetainedNode> nodes, std::uint32_t i,
                                              OrderNote& note, unsigned& bits, bool& pre_order) {
  bits |= noted_order_bits(nodes[i], note);
  if (pre_order) pre_order = follows_in_pre_order(nodes, i);
}

// The features gathered node by node, the bits joined without a branch a
// flag, so that a node costs its reads.
struct OrderBits {
  // One note a node index, which the pass reads and refreshes.
  std::span<OrderNote> notes;
  unsigned bits = 0;
  bool pre_order = true;

  [[gnu::always_inline]] void note(std::span<const RetainedNode> nodes, std::uint32_t i) {
    note_order(nodes, i, notes[i], bits, pre_order);
  }

  void note_range(std::span<const RetainedNode> nodes, std::uint32_t from, std::uint32_t to) {
    for (std::uint32_t i = from; i < to; ++i)
      note(nodes, i);
  }

  [[nodiscard]] OrderFeatures features() const { return features_of_bits(bits, pre_order); }
};

// One pass over the nodes finds both, each node read once while it is in
// the cache.
OrderFeatures order_features(std::span<const RetainedNode> nodes, std::span<OrderNote> notes) {
  OrderBits bits{.notes = notes};
  bits.note_range(nodes, 0, static_cast<std::uint32_t>(nodes.size()));
  return bits.features();
}

// The same, noting each node's check key in `keys` (one a node) as it
// goes: the key lies in the lines the order reads.
OrderFeatures order_features(std::span<const RetainedNode> nodes, std::span<OrderNote> notes,
                             std::span<NodeCheckKey> keys) {
  OrderBits bits{.notes = notes};
  const auto n = static_cast<std::uint32_t>(nodes.size());
  for (std::uint32_t i = 0; i < n; ++i) {
    bits.note(nodes, i);
    keys[i] = node_check_key(nodes[i], i);
  }
  return bits.features();
}

// The same, for a tree whose runs `carried` were taken over whole from a
// plain tree: a carried node has no feature its old self lacked, and the
// nodes inside a run follow its root as they did, so only the nodes
// between the runs and each run's root are read. Runs out of order are
// read whole.
OrderFeatures order_features(std::span<const RetainedNode> nodes, std::span<OrderNote> notes,
                             std::span<const ReuseRecord> carried) {
  OrderBits bits{.notes = notes};
  std::uint64_t at = 0;
  for (const ReuseRecord& run : carried) {
    if (run.count == 0) continue;
    if (run.new_start < at || run.count > nodes.size() - run.new_start)
      return order_features(nodes, notes);
    bits.note_range(nodes, static_cast<std::uint32_t>(at),
                    static_cast<std::uint32_t>(run.new_start));
    if (bits.pre_order)
      bits.pre_order = follows_in_pre_order(nodes, static_cast<std::uint32_t>(run.new_start));
    at = run.new_start + run.count;
  }
  bits.note_range(nodes, static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(nodes.size()));
  return bits.features();
}

// The order's features, from the nodes between the runs the commit
// carried over from a plain tree, or else from every node, whose check
// keys the pass notes for the keep decision when it will check them; the
// pass between the runs notes none.
OrderFeatures ordered_features(const PaintCx& px, std::span<OrderNote> notes,
                               std::span<const ReuseRecord> carried, bool last_plain) {
  const std::span<const RetainedNode> nodes = px.tree.nodes;
  const bool between_runs = !carried.empty() && last_plain;
  const std::span<NodeCheckKey> keys = keep_check_key_room(
      px.paint.pass.keep_frame, px.commit.count, between_runs ? 0 : nodes.size());
  if (between_runs) return order_features(nodes, notes, carried);
  return keys.empty() ? order_features(nodes, notes) : order_features(nodes, notes, keys);
}

}  // namespace

OrderFill::OrderFill(PaintPassState& pass, std::uint64_t commit, std::size_t count) {
  pass.order_notes.resize(count);
  notes_ = pass.order_notes;
  keys_ = keep_check_key_room(pass.keep_frame, commit, count);
}

void OrderFill::add(std::span<const RetainedNode> nodes, std::uint32_t i) {
  note_order(nodes, i, notes_[i], bits_, pre_order_);
  if (!keys_.empty()) keys_[i] = node_check_key(nodes[i], i);
}

void compute_paint_order(std::span<const OrderNode> nodes, std::span<const std::uint32_t> flying,
                         TreeFlags flags, PaintOrder& out) {
  if (!reorders(flags) && flying.empty() && stored_in_pre_order(nodes)) {
    out.order.clear();
    out.attached.clear();
    return;
  }
  const ChildLists lists = child_lists(nodes, flags);
  std::vector<std::uint32_t> raised = raised_set(nodes, flying, flags);
  raise_attached(nodes, raised, out.attached);
  out.order.clear();
  walk_roots(nodes, lists, raised, out.order);
  for (const std::uint32_t r : raised)
    walk_group(nodes, lists, raised, r, r, out.order);
  if (is_identity(out.order, nodes.size())) {
    out.order.clear();
    out.attached.clear();
  }
}

void sync_state(const PaintCx& px, std::span<const ReuseRecord> carried,
                std::optional<std::span<const std::uint32_t>> laid_texts,
                const OrderFill* gathered) {
  retain_live_flights(px.paint.text_flights, px.tree, px.motion);
  keep_note_carried(px.paint.pass.keep_frame, px.commit.count, px.tree.nodes, carried, laid_texts);
  const std::span<const RetainedNode> tree_nodes = px.tree.nodes;
  std::optional<std::uint64_t>& plain_at = px.paint.pass.plain_order_at;
  const bool last_plain = plain_at && *plain_at + 1 == px.commit.count;
  // The fill noted every node of the list, which no node left since: its
  // notes and keys are those the pass would write.
  const bool filled = gathered != nullptr && gathered->count() == tree_nodes.size();
  std::vector<OrderNote>& notes = px.paint.pass.order_notes;
  if (!filled) notes.resize(tree_nodes.size());
  const OrderFeatures features = filled ? features_of_bits(gathered->bits(), gathered->pre_order())
                                        : ordered_features(px, notes, carried, last_plain);
  plain_at = features.plain() ? std::optional(px.commit.count) : std::nullopt;
  px.paint.pass.tree_flags = features.flags;
  px.scroll.sticky.on = features.sticky || !px.scroll.sticky.overrides.empty();
  std::vector<std::uint32_t> flying;
  for (const FlightRegistryEntry& entry : px.motion.flights.entries) {
    if (const auto* flight = std::get_if<Flight>(&entry)) {
      if (const std::optional<std::uint32_t> index = node_index_of(px.tree, flight->owner)) {
        flying.push_back(*index);
      }
    }
  }
  // Most trees raise and sort nothing: their order is the array's.
  if (!reorders(features.flags) && flying.empty() && features.pre_order) {
    px.tree.paint_order.clear();
    px.tree.attached_nodes.clear();
    return;
  }
  std::vector<OrderNode> nodes;
  nodes.reserve(tree_nodes.size());
  for (const RetainedNode& n : tree_nodes)
    nodes.push_back(order_node(n));
  PaintOrder out{std::move(px.tree.paint_order), std::move(px.tree.attached_nodes)};
  compute_paint_order(nodes, flying, features.flags, out);
  px.tree.paint_order = std::move(out.order);
  px.tree.attached_nodes = std::move(out.attached);
}

}  // namespace tarn::paint
