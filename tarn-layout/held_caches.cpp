#include "tarn-layout/held_caches.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "platform/flexgrid/style.h"
#include "tarn-layout/cache.h"
#include "tarn-layout/cached_requests.h"
#include "tarn-layout/store.h"
#include "tarn-layout/view.h"

namespace tarn {
namespace {

using flexgrid::BoxStyle;
using flexgrid::FlexDirection;
using flexgrid::LayoutOutput;
using flexgrid::LayoutRequest;
using flexgrid::Length;

constexpr std::uint32_t kNoParent = LayoutStore::kUnclaimed;

enum class Held : std::uint8_t { None, Pending, Open, Same, Changed };

bool same_float(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

bool same_optional(const std::optional<float>& a, const std::optional<float>& b) {
  return a.has_value() == b.has_value() && (!a || same_float(*a, *b));
}

// Bit for bit, so that a NaN answer is the same answer again.
bool same_answer(const LayoutOutput& a, const LayoutOutput& b) {
  return same_float(a.size.width, b.size.width) && same_float(a.size.height, b.size.height) &&
         same_float(a.content_size.width, b.content_size.width) &&
         same_float(a.content_size.height, b.content_size.height) &&
         same_optional(a.first_baselines.x, b.first_baselines.x) &&
         same_optional(a.first_baselines.y, b.first_baselines.y) && a.top_margin == b.top_margin &&
         a.bottom_margin == b.bottom_margin &&
         a.margins_collapse_through == b.margins_collapse_through && a.pending.empty() &&
         b.pending.empty();
}

bool no_minimum_from_content(const BoxStyle& s, bool row) {
  const Length min = row ? s.min_size.width : s.min_size.height;
  const Length size = row ? s.size.width : s.size.height;
  if (min.kind() == Length::Points) return min.value() <= 0.0f;
  return min.is_auto() && size.is_auto() && !s.aspect_ratio;
}

// Whether the flex container `parent` asks the item only requests a cache
// answers, at most one of them a final layout per layout of its own: the
// item is in flow, not aligned by its baseline, and its flex base size and
// minimum come from its inherent sizes.
bool asks_only_cached(const BoxStyle& parent, const BoxStyle& item) {
  if (parent.display != flexgrid::Display::Flex) return false;
  if (item.display == flexgrid::Display::None || item.position == flexgrid::Position::Absolute)
    return false;
  const bool row = parent.flex_direction == FlexDirection::Row ||
                   parent.flex_direction == FlexDirection::RowReverse;
  const flexgrid::ItemAlignment align = item.align_self.value_or(parent.align_items);
  if (align.keyword == flexgrid::ItemAlign::Baseline) return false;
  if (!(row ? item.max_size.width : item.max_size.height).is_auto()) return false;
  const Length basis = item.flex_basis;
  if (!basis.is_auto() && basis.kind() != Length::Points) return false;
  return no_minimum_from_content(item, row);
}

class HeldCaches {
 public:
  HeldCaches(LayoutStore& store, LayoutTreeView& view) : store_(store), view_(view) {}

  void run() {
    held_.reserve(store_.dirty.size());
    for (const std::uint32_t slot : store_.dirty) {
      if (store_.node(slot).dirty()) {
        marked_.push_back(slot);
      } else {
        held_.push_back({.slot = slot});
        filter_ |= filter_bit(slot);
      }
    }
    std::ranges::sort(held_, {}, &HeldSlot::slot);
    const auto repeated = std::ranges::unique(held_, {}, &HeldSlot::slot);
    held_.erase(repeated.begin(), repeated.end());
    list_marks();
    // Each held node is the held child of one held parent at most.
    held_children_.reserve(held_.size());
    for (HeldSlot& h : held_)
      note_children(h);
    for (const std::uint32_t slot : store_.dirty)
      if (state(slot) == Held::Pending) settle_from(slot);
    std::erase_if(store_.dirty, [&](std::uint32_t slot) { return !store_.node(slot).dirty(); });
  }

 private:
  // A held node's settling, its parent when that is held too, whether one
  // of its children changed (a dirty one, or a held one that settled as
  // changed), and where its held children sit in `held_children_`.
  struct HeldSlot {
    std::uint32_t slot = 0;
    Held state = Held::Pending;
    std::uint32_t parent = kNoParent;
    bool child_changed = false;
    std::uint32_t held_children_start = 0;
    std::uint32_t held_children_end = 0;
  };

  // Only a held node's parent is read, and only when the parent is held:
  // an answer is laid out again only under a held parent. The one walk
  // over a held node's children also finds its dirty ones, which no
  // layout before the node's own settling marks or clears, and its held
  // ones in their order, so that a long list of children is not walked
  // again when the node settles. A node bears the dirty mark only while
  // the dirty list holds it (every writer of the mark queues the slot,
  // and only the frame's end empties the list), so the list's marked
  // entries are every dirty node there is: a child is looked up among
  // them rather than in its own node, a line per child of a long list.
  void note_children(HeldSlot& held) {
    held.held_children_start = static_cast<std::uint32_t>(held_children_.size());
    // Unlisted marks are read from every child.
    const std::uint64_t filter = marks_listed_ ? filter_ : ~std::uint64_t{0};
    for (const std::uint32_t child : children_of(held.slot)) {
      if ((filter & filter_bit(child)) == 0) continue;
      if (HeldSlot* h = find(child)) {
        h->parent = held.slot;
        held_children_.push_back(child);
      } else if (marked(child)) {
        held.child_changed = true;
      }
    }
    held.held_children_end = static_cast<std::uint32_t>(held_children_.size());
  }

  [[nodiscard]] std::span<const std::uint32_t> children_of(std::uint32_t slot) const {
    const LayoutNode& n = store_.node(slot);
    if (n.children_start + std::size_t{n.child_count()} > store_.children.size())
      base::fatal("layout child position out of range");
    return std::span(store_.children).subspan(n.children_start, n.child_count());
  }

  // Many dirty nodes are found in their own nodes, rather than sorted for
  // the few children of held nodes a frame with many changes may have.
  void list_marks() {
    marks_listed_ = marked_.size() <= kListedMarks;
    if (!marks_listed_) return;
    std::ranges::sort(marked_);
    for (const std::uint32_t slot : marked_)
      filter_ |= filter_bit(slot);
  }

  [[nodiscard]] bool marked(std::uint32_t slot) const {
    return marks_listed_ ? std::ranges::binary_search(marked_, slot) : store_.node(slot).dirty();
  }

  static std::uint64_t filter_bit(std::uint32_t slot) { return std::uint64_t{1} << (slot % 64); }

  // The held nodes are the few whose descendants changed, so the
  // bookkeeping is a sorted table of them and, when they are few, one of
  // the dirty nodes, with a word of the tables' low slot bits that turns
  // most other slots away at once, rather than tables as long as the tree.
  [[nodiscard]] const HeldSlot* find(std::uint32_t slot) const {
    if ((filter_ & filter_bit(slot)) == 0) return nullptr;
    const auto it = std::ranges::lower_bound(held_, slot, {}, &HeldSlot::slot);
    return it != held_.end() && it->slot == slot ? &*it : nullptr;
  }

  [[nodiscard]] HeldSlot* find(std::uint32_t slot) {
    return const_cast<HeldSlot*>(std::as_const(*this).find(slot));
  }

  [[nodiscard]] Held state(std::uint32_t slot) const {
    const HeldSlot* h = find(slot);
    return h != nullptr ? h->state : Held::None;
  }

  // Children before their parents, without recursion: the tree may be deep.
  void settle_from(std::uint32_t top) {
    std::vector<std::uint32_t>& stack = stack_;
    stack.push_back(top);
    while (!stack.empty()) {
      const std::uint32_t slot = stack.back();
      HeldSlot& h = *find(slot);
      if (h.state == Held::Pending) {
        h.state = Held::Open;
        // Only a held child can be pending: the held ones, in the order
        // the node's children hold them.
        for (std::uint32_t k = h.held_children_start; k < h.held_children_end; ++k) {
          const std::uint32_t child = held_children_[k];
          if (state(child) == Held::Pending) stack.push_back(child);
        }
        continue;
      }
      stack.pop_back();
      if (h.state != Held::Open) continue;
      h.state = settle(h);
      // Children settle before their parent, which reads the mark.
      if (h.state == Held::Changed && h.parent != kNoParent) find(h.parent)->child_changed = true;
    }
  }

  Held settle(const HeldSlot& h) {
    if (!h.child_changed) return Held::Same;
    if (answers_as_before(h.slot)) return Held::Same;
    return Held::Changed;
  }

  // Lays the node's cached requests out afresh, the final one last, and
  // tells whether every answer is the one its cache held. The cache holds
  // the fresh answers either way; without a final layout held, or under a
  // parent that may have asked more than the cache holds, it is cleared.
  bool answers_as_before(std::uint32_t slot) {
    LayoutNode& n = store_.node(slot);
    const std::uint32_t parent = find(slot)->parent;
    // The cheap tests first: a node under no held parent, or under one
    // that may ask it more than its cache holds, needs no list of its
    // requests.
    if (parent == kNoParent || !asks_only_cached(view_.style(parent), view_.style(slot))) {
      clear_node_cache(n);
      return false;
    }
    std::optional<std::vector<LayoutRequest>> requests = cached_requests(n);
    if (!requests || requests->empty() || requests->back().mode != flexgrid::RunMode::Full) {
      clear_node_cache(n);
      return false;
    }
    std::vector<LayoutOutput> held;
    held.reserve(requests->size());
    for (const LayoutRequest& r : *requests)
      held.push_back(cache_get(n, r).value_or(LayoutOutput{}));
    clear_node_cache(n);
    bool same = true;
    for (std::size_t k = 0; k < requests->size(); ++k)
      same = same_answer(view_.layout_child(slot, (*requests)[k]), held[k]) && same;
    return same;
  }

  LayoutStore& store_;
  LayoutTreeView& view_;
  std::vector<HeldSlot> held_;
  // The slots of the dirty list that bear the mark, sorted when listed.
  static constexpr std::size_t kListedMarks = 16;
  std::vector<std::uint32_t> marked_;
  bool marks_listed_ = false;
  std::vector<std::uint32_t> held_children_;
  // The settling's own stack, empty between settlings, kept for the next.
  std::vector<std::uint32_t> stack_;
  std::uint64_t filter_ = 0;
};

}  // namespace

void settle_held_caches(LayoutStore& store, LayoutTreeView& view) {
  // A first frame's dirty list holds every node, each of which a look at
  // its mark would read.
  if (!store.may_hold_caches()) return;
  if (std::ranges::none_of(store.dirty,
                           [&](std::uint32_t slot) { return !store.node(slot).dirty(); })) {
    return;
  }
  HeldCaches(store, view).run();
}

}  // namespace tarn
