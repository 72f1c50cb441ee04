#include "tarn/runtime/anchor/layout_results.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "tarn-layout/store.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/scroll/scroll_state.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {
namespace {

const RetainedNode& parent_of(std::span<const RetainedNode> nodes, std::uint32_t parent) {
  if (parent >= nodes.size()) base::fatal("layout read-back: parent out of range");
  return nodes[parent];
}

// The offsets of the scroll containers above the node, up to and including
// the first anchored one; nothing for an anchored node itself.
Point scroll_offsets_above(std::span<const RetainedNode> nodes, const ScrollTable& scrolls,
                           std::size_t index) {
  Point shift;
  if (nodes[index].anchor()) return shift;
  for (std::optional<std::uint32_t> at = nodes[index].parent; at;) {
    const RetainedNode& up = parent_of(nodes, *at);
    if (const ScrollState* state = scrolls.find(up.node_id)) {
      shift.x += static_cast<float>(state->x_reversed ? -state->x : state->x);
      shift.y += static_cast<float>(state->y);
    }
    if (up.anchor()) break;
    at = up.parent;
  }
  return shift;
}

// The nearest anchored node from the node up, the root never counting.
std::optional<std::size_t> anchored_from(std::span<const RetainedNode> nodes, std::size_t index) {
  for (std::optional<std::size_t> at = index; at && *at != 0;) {
    if (nodes[*at].anchor()) return at;
    const std::optional<std::uint32_t> parent = nodes[*at].parent;
    if (parent && *parent >= nodes.size()) base::fatal("visual rectangle: parent out of range");
    at = parent;
  }
  return std::nullopt;
}

}  // namespace

Point anchor_offset(std::span<const RetainedNode> nodes, const ScrollTable* scrolls,
                    std::size_t index, float window_width, float window_height) {
  const std::optional<std::size_t> anchored = anchored_from(nodes, index);
  if (!anchored) return {};
  const std::optional<std::size_t> target = anchor_target(nodes, *anchored);
  if (!target) return {};
  const RetainedNode& a = nodes[*anchored];
  const Corners drawn = node_visual_rect(nodes, scrolls, *target, window_width, window_height);
  const Point placed =
      anchored_position(*a.anchor(), drawn, a.laid_rect[2] - a.laid_rect[0],
                        a.laid_rect[3] - a.laid_rect[1], window_width, window_height);
  return {placed.x - a.laid_rect[0], placed.y - a.laid_rect[1]};
}

namespace {

// The anchored nodes of a read-back, which meets nodes in index order.
class AnchoredNodes {
 public:
  AnchoredNodes(std::span<const std::uint32_t> anchored, std::size_t from)
      : anchored_(anchored),
        next_(static_cast<std::size_t>(std::ranges::lower_bound(anchored, from) -
                                       anchored.begin())) {}

  // Whether the node at `index`, past every node asked before, is anchored.
  [[nodiscard]] bool at(std::size_t index) {
    while (next_ < anchored_.size() && anchored_[next_] < index)
      ++next_;
    return next_ < anchored_.size() && anchored_[next_] == index;
  }

 private:
  std::span<const std::uint32_t> anchored_;
  std::size_t next_;
};

// Where the node stands, from its layout node's location and the size it
// holds: mirrored in a right-to-left parent unless it keeps its place, and
// beside its target as drawn when it is anchored. Inlined into every road
// of the read-back: a frame that flattened every node afresh places every
// node, and a call a node would cost it more.
[[gnu::always_inline]] inline void place_node(const ReadBackContext& cx, const LayoutNode& n,
                                              std::span<RetainedNode> nodes, std::size_t index,
                                              bool anchored) {
  RetainedNode& node = nodes[index];
  const RetainedNode* parent = node.parent ? &parent_of(nodes, *node.parent) : nullptr;
  float x = n.location[0];
  if (parent && parent->rtl && !node.no_mirror) x = parent->size.x - x - node.size.x;
  node.local_pos = {x, n.location[1]};
  const Point origin = parent ? Point{parent->laid_rect[0], parent->laid_rect[1]} : Point{};
  if (const AnchorSpec* anchor = anchored ? node.anchor() : nullptr; anchor && index != 0) {
    const std::optional<std::size_t> target = anchor_target(nodes, index);
    if (!target) {
      node.local_pos = {};
      node.laid_rect = {};
      return;
    }
    const Corners drawn =
        node_visual_rect(nodes, cx.scrolls, *target, cx.window_width, cx.window_height);
    const Point at = anchored_position(*anchor, drawn, node.size.x, node.size.y, cx.window_width,
                                       cx.window_height);
    node.local_pos = {at.x - origin.x, at.y - origin.y};
    node.laid_rect = {at.x, at.y, at.x + node.size.x, at.y + node.size.y};
    return;
  }
  const float left = origin.x + node.local_pos.x;
  const float top = origin.y + node.local_pos.y;
  node.laid_rect = {left, top, left + node.size.x, top + node.size.y};
}

// Whether the layout gave the node no insets: all four +0, by their bits,
// so that a -0 is written as any other value is.
bool no_insets(const LayoutNode& n) {
  const auto words = std::bit_cast<std::array<std::uint64_t, 2>>(n.inset);
  return (words[0] | words[1]) == 0;
}

// The whole read-back of a node whose box was written. `n` is the node's
// layout node. Nodes that hold +0 insets (`held`) keep them where the
// layout gave none: the insets lie on a line of the node no other step of
// the read-back touches, which a list made afresh then leaves unread.
[[gnu::always_inline]] inline void read_back_one(const ReadBackContext& cx, const LayoutNode& n,
                                                 std::span<RetainedNode> nodes, std::size_t index,
                                                 bool anchored, HeldInsets held) {
  RetainedNode& node = nodes[index];
  node.size = {n.size[0], n.size[1]};
  if (held != HeldInsets::Zero || !no_insets(n)) {
    node.insets = {n.inset[0], n.inset[1], n.inset[2], n.inset[3]};
    if (node.rtl) std::swap(node.insets[0], node.insets[2]);
  }
  place_node(cx, n, nodes, index, anchored);
}

// What a node's children read of it is where it starts and how wide it is,
// and a node placed again keeps its width.
bool same_origin(const Corners& rect, const RetainedNode& now) {
  return std::bit_cast<std::uint32_t>(rect[0]) == std::bit_cast<std::uint32_t>(now.laid_rect[0]) &&
         std::bit_cast<std::uint32_t>(rect[1]) == std::bit_cast<std::uint32_t>(now.laid_rect[1]);
}

// Places a node whose box was not written again where its parent moved or
// it is anchored, and tells whether what its children read of it changed.
// Its size and insets follow from its layout node and its own direction
// alone, and it holds the ones it was read back with, so only its place is
// read again: the insets lie on a line of the node no other step of the
// read-back touches, and the size beside them in the layout node.
[[gnu::always_inline]] inline bool read_back_unwritten(const ReadBackContext& cx,
                                                       const LayoutStore& store,
                                                       std::span<RetainedNode> nodes,
                                                       std::size_t index, bool parent_moved,
                                                       bool anchored) {
  RetainedNode& node = nodes[index];
  if (!parent_moved && !anchored) return false;
  const Corners rect = node.laid_rect;
  place_node(cx, store.node(node.layout_index), nodes, index, anchored);
  return !same_origin(rect, node);
}

// The whole-list road from `from` on, with the moved marks of the nodes
// before it. The tables a written node reads are taken once: a mark is a
// byte, whose store may alias anything, so tables read through the store
// would be read again at each node.
void read_back_from(const ReadBackContext& cx, const LayoutStore& store,
                    std::span<RetainedNode> nodes, std::size_t from, std::span<std::uint8_t> moved,
                    AnchoredNodes anchored) {
  const std::span<const LayoutNode> layout(store.nodes);
  const LayoutStore::WrittenBoxes written = store.written_boxes();
  const HeldInsets held = cx.held;
  for (std::size_t i = from; i < nodes.size(); ++i) {
    const RetainedNode& node = nodes[i];
    const bool is_anchored = anchored.at(i);
    if (written.written(node.layout_index)) {
      if (node.layout_index >= layout.size()) base::fatal("layout node index out of range");
      read_back_one(cx, layout[node.layout_index], nodes, i, is_anchored, held);
      moved[i] = 1;
      continue;
    }
    const bool parent_moved = node.parent && (*node.parent >= i || moved[*node.parent] != 0);
    moved[i] = read_back_unwritten(cx, store, nodes, i, parent_moved, is_anchored) ? 1 : 0;
  }
}

// The read-back down the layout tree, which holds each node's children in
// list order, so that a walk in child order meets nodes in index order as
// the whole-list road does. A node the flatten left unwritten was carried
// with its whole subtree, none of it written then, so a subtree is entered
// only below a written node or one that moved, or when a node to reach
// lies in it; a subtree ends where its parent's next child starts. A walk
// that meets more than one written node in 64, or enters more than one
// node in four, goes on down the whole list, which then costs less: every
// node before the next one to enter is done, and the walk's open nodes
// hold the moved marks of that node's ancestors.
class TreeReadBack {
 public:
  TreeReadBack(const ReadBackContext& cx, const LayoutStore& store, std::span<RetainedNode> nodes,
               std::span<const std::uint32_t> anchored, std::span<const std::uint32_t> to_reach)
      : cx_(cx),
        store_(store),
        nodes_(nodes),
        anchored_(anchored, 0),
        to_reach_(to_reach),
        written_budget_(nodes.size() / 64),
        budget_(nodes.size() / 4) {}

  ReadBackReach run() {
    reach_.rest_from = static_cast<std::uint32_t>(nodes_.size());
    if (nodes_.empty()) return std::move(reach_);
    enter(0, static_cast<std::uint32_t>(nodes_.size()), false);
    while (!stack_.empty()) {
      Frame& f = stack_.back();
      if (!f.moved) skip_to_reach(f);
      if (f.next_child == f.child_count) {
        stack_.pop_back();
        continue;
      }
      const std::uint32_t child = f.next_owner;
      ++f.next_child;
      f.next_owner =
          f.next_child < f.child_count ? owner_of(f.child_slots[f.next_child], f.index) : f.end;
      if (!f.moved && !reach_before(f.next_owner)) continue;
      if (written_ >= written_budget_ || entered_ >= budget_) {
        read_back_rest(child);
        return std::move(reach_);
      }
      enter(child, f.next_owner, f.moved);
    }
    if (next_ != to_reach_.size()) base::fatal("layout read-back: a node outside the layout tree");
    return std::move(reach_);
  }

 private:
  struct Frame {
    std::uint32_t index = 0;
    const std::uint32_t* child_slots = nullptr;
    std::uint32_t child_count = 0;
    std::uint32_t next_child = 0;
    // The list position of the next child, or where the subtree ends.
    std::uint32_t next_owner = 0;
    std::uint32_t end = 0;
    bool moved = false;
  };

  [[nodiscard]] bool reach_before(std::uint32_t end) const {
    return next_ < to_reach_.size() && to_reach_[next_] < end;
  }

  void enter(std::uint32_t index, std::uint32_t end, bool parent_moved) {
    if (next_ < to_reach_.size() && to_reach_[next_] < index)
      base::fatal("layout read-back: a node outside the layout tree");
    while (next_ < to_reach_.size() && to_reach_[next_] == index)
      ++next_;
    ++entered_;
    reach_.entered.push_back(index);
    const std::uint32_t slot = nodes_[index].layout_index;
    // A written node may hold no boxes at all (it was flattened afresh),
    // so its children are always read again.
    bool moved = true;
    const bool anchored = anchored_.at(index);
    if (store_.box_written(slot)) {
      read_back_one(cx_, store_.node(slot), nodes_, index, anchored, cx_.held);
      ++written_;
    } else {
      moved = read_back_unwritten(cx_, store_, nodes_, index, parent_moved, anchored);
      if (!moved && !reach_before(end)) return;
    }
    const LayoutNode& n = store_.node(slot);
    const std::uint32_t count = n.child_count();
    if (count == 0) return;
    if (std::size_t{n.children_start} + count > store_.children.size())
      base::fatal("layout child position out of range");
    const std::uint32_t* slots = store_.children.data() + n.children_start;
    stack_.push_back({index, slots, count, 0, owner_of(slots[0], index), end, moved});
  }

  // Passes the frame's children whose subtrees hold no node to reach, all
  // of them once none lies before the frame's end. Children come in list
  // order, so their list positions ascend: the search reads a few of them,
  // not each one, and the child it stops at is checked as every child
  // entered is.
  void skip_to_reach(Frame& f) const {
    if (!reach_before(f.end)) {
      f.next_child = f.child_count;
      return;
    }
    const std::uint32_t target = to_reach_[next_];
    if (f.next_child == f.child_count || target < f.next_owner) return;
    const std::span<const std::uint32_t> later(f.child_slots + f.next_child + 1,
                                               f.child_slots + f.child_count);
    const auto past = std::ranges::partition_point(
        later, [&](std::uint32_t slot) { return position_of(slot) <= target; });
    const auto passed = static_cast<std::uint32_t>(past - later.begin());
    if (passed == 0) return;
    f.next_child += passed;
    f.next_owner = owner_of(f.child_slots[f.next_child], f.index);
  }

  [[nodiscard]] std::uint32_t position_of(std::uint32_t slot) const {
    const LayoutStore::SlotClaims claims = store_.claims();
    if (slot >= claims.size()) base::fatal("layout read-back: child slot out of range");
    return claims.owner(slot);
  }

  // The list position of a child's slot, which must hold the list node of
  // that slot, below `parent`.
  [[nodiscard]] std::uint32_t owner_of(std::uint32_t slot, std::uint32_t parent) const {
    const std::uint32_t owner = position_of(slot);
    if (owner >= nodes_.size() || owner <= parent || nodes_[owner].layout_index != slot ||
        nodes_[owner].parent != parent)
      base::fatal("layout read-back: a layout child that is not the list's");
    return owner;
  }

  void read_back_rest(std::uint32_t from) {
    reach_.rest_from = from;
    std::vector<std::uint8_t> moved(nodes_.size(), 0);
    for (const Frame& f : stack_)
      moved[f.index] = f.moved ? 1 : 0;
    read_back_from(cx_, store_, nodes_, from, moved, anchored_);
  }

  const ReadBackContext& cx_;
  const LayoutStore& store_;
  std::span<RetainedNode> nodes_;
  // Entered nodes come in index order, and the whole-list road follows.
  AnchoredNodes anchored_;
  std::span<const std::uint32_t> to_reach_;
  std::size_t next_ = 0;
  std::size_t entered_ = 0;
  std::size_t written_ = 0;
  std::size_t written_budget_;
  std::size_t budget_;
  std::vector<Frame> stack_;
  ReadBackReach reach_;
};

}  // namespace

// A node's boxes follow from its layout node, its parent's boxes and its
// own flags, and an anchored node's from its target's as drawn. A node
// whose layout box was not written since the committed frame holds the
// boxes it was read back with, so it is placed again only when its parent's
// moved, or when it is anchored (its size and insets stand); and it moves
// its children only when what they read of it changed. A written node may
// hold no boxes at all (it was flattened afresh), so its children are
// always read again.
void apply_layout_results(const ReadBackContext& cx, const LayoutStore& store,
                          std::span<RetainedNode> nodes, std::span<const std::uint32_t> anchored) {
  std::vector<std::uint8_t> moved(nodes.size(), 0);
  read_back_from(cx, store, nodes, 0, moved, AnchoredNodes(anchored, 0));
}

ReadBackReach apply_layout_results(const ReadBackContext& cx, const LayoutStore& store,
                                   std::span<RetainedNode> nodes,
                                   std::span<const std::uint32_t> anchored,
                                   std::span<const std::uint32_t> to_reach) {
  return TreeReadBack(cx, store, nodes, anchored, to_reach).run();
}

std::optional<std::size_t> anchor_target(std::span<const RetainedNode> nodes, std::size_t index) {
  if (index == 0 || index >= nodes.size()) return std::nullopt;
  const AnchorSpec* anchor = nodes[index].anchor();
  if (!anchor) return std::nullopt;
  for (std::size_t i = 0; i < index; ++i)
    if (nodes[i].key == anchor->key) return i;
  return std::nullopt;
}

Point drawn_shift(std::span<const RetainedNode> nodes, const ScrollTable* scrolls,
                  std::size_t index, float window_width, float window_height) {
  Point shift = anchor_offset(nodes, scrolls, index, window_width, window_height);
  if (scrolls && !scrolls->empty()) {
    const Point scrolled = scroll_offsets_above(nodes, *scrolls, index);
    shift.x -= scrolled.x;
    shift.y -= scrolled.y;
  }
  return shift;
}

Corners node_visual_rect(std::span<const RetainedNode> nodes, const ScrollTable* scrolls,
                         std::size_t index, float window_width, float window_height) {
  if (index >= nodes.size()) base::fatal("visual rectangle: index out of range");
  const Corners r = nodes[index].laid_rect;
  const Point shift = drawn_shift(nodes, scrolls, index, window_width, window_height);
  return {r[0] + shift.x, r[1] + shift.y, r[2] + shift.x, r[3] + shift.y};
}

Rect node_rect_in(const ScrollTable& states, const WindowMetrics& metrics,
                  std::span<const RetainedNode> nodes, std::uint32_t index, bool window) {
  const RetainedNode& node = nodes[index];
  if (window) {
    const Corners drawn =
        node_visual_rect(nodes, &states, index, metrics.logical_width, metrics.logical_height);
    return Rect{drawn[0], drawn[1], node.size.x, node.size.y};
  }
  const Point anchored =
      anchor_offset(nodes, nullptr, index, metrics.logical_width, metrics.logical_height);
  return Rect{node.laid_rect[0] + anchored.x, node.laid_rect[1] + anchored.y, node.size.x,
              node.size.y};
}

}  // namespace tarn
