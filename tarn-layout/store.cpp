#include "tarn-layout/store.h"

#include <algorithm>
#include <atomic>
#include <type_traits>
#include <utility>

#include "base/fatal.h"

namespace tarn {
namespace {

// Counted across all stores, so that a pass number names one pass of one
// store and a kept run's answer is never taken for another store's.
std::uint64_t next_pass() {
  static std::atomic<std::uint64_t> passes{0};
  return passes.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The claim words of one pass's parity: a constant, so that a claim's test
// and write cost what those of a plain owner would.
template <std::uint32_t kMask>
using PassMask = std::integral_constant<std::uint32_t, kMask>;

// Claims `slots` in `owners`, the claim words under the mask, for the
// owners from `first_owner` on, each once tested to lie below `size`, to be
// unclaimed and to be `clean`; at the first that is not, puts back the
// claims made and answers false. A slot is claimed only once tested, so
// each claim put back was of an unclaimed slot, a slot the run names twice
// included, and reads unclaimed again. The owners fit below the mask's bit
// (`check_owners`), so their words, each the owner xored with the mask, are
// the first one's counted up. Inlined and unrolled: a memo frame claims
// runs of about ten slots by the hundred, and the loop's own steps cost
// about as much as the tests.
template <std::uint32_t kMask, class Clean>
[[gnu::always_inline]] inline bool claim_each(std::span<std::uint32_t> owners, PassMask<kMask>,
                                              std::size_t size,
                                              std::span<const std::uint32_t> slots,
                                              std::uint32_t first_owner, Clean clean) {
  const std::uint32_t first_word = first_owner ^ kMask;
  std::uint32_t word = first_word;
#pragma GCC unroll 4
  for (const std::uint32_t index : slots) {
    if (index >= size || (owners[index] ^ kMask) < LayoutStore::kPassBit || !clean(index)) {
      for (const std::uint32_t claimed : slots.first(word - first_word))
        owners[claimed] = kMask ^ LayoutStore::kPassBit;
      return false;
    }
    owners[index] = word++;
  }
  return true;
}

// The owners of a run from `first_owner`, `count` of them, fit below the
// bit that carries a claim's pass.
void check_owners(std::uint32_t first_owner, std::size_t count) {
  if (first_owner >= LayoutStore::kPassBit || count > LayoutStore::kPassBit - first_owner)
    base::fatal("layout slot owner out of range");
}

}  // namespace

LayoutStore LayoutStore::with_capacity(std::size_t n) {
  LayoutStore s;
  s.reserve(n);
  s.child_stack.reserve(64);
  return s;
}

void LayoutStore::reserve(std::size_t n) {
  nodes.reserve(n);
  slot_owner_.reserve(n);
  slot_key_.reserve(n);
  prev_children.reserve(n);
  children.reserve(n);
  dirty.reserve(n);
  box_written_at_.reserve(n);
}

void LayoutStore::claim_key(std::uint64_t key, std::uint32_t slot) {
  if (key_slots_.find(key) == base::NodeSlots::kNoSlot) ++key_count_;
  key_slots_.set(key, slot);
}

void LayoutStore::drop_key(std::uint64_t key) {
  if (key_slots_.find(key) == base::NodeSlots::kNoSlot) return;
  key_slots_.erase(key);
  --key_count_;
}

std::vector<std::uint32_t> LayoutStore::keyed_slots() const {
  std::vector<std::uint32_t> out;
  out.reserve(key_count_);
  for (std::uint32_t slot = 0; slot < slot_key_.size(); ++slot) {
    const std::uint64_t key = slot_key_[slot];
    if (key != kNoKey && key_slots_.find(key) == slot) out.push_back(slot);
  }
  return out;
}

// Inlined: a first frame gives every node of its tree a slot, and the
// call cost as much as the append it made.
[[gnu::always_inline]] inline void LayoutStore::set_slot_key(std::uint32_t slot,
                                                             std::uint64_t key) {
  // A new node takes the next slot: its key is appended, not filled in
  // after a resize.
  if (slot == slot_key_.size()) {
    slot_key_.push_back(key);
    return;
  }
  if (slot > slot_key_.size()) {
    slot_key_.resize(slot + 1, kNoKey);
  } else {
    keys_written_in_ = pass_;
  }
  slot_key_[slot] = key;
}

void LayoutStore::begin_frame() {
  close_children();
  children_end_ = 0;
  children_shared_ = true;
  prev_pass_ = std::exchange(pass_, next_pass());
  prev_steady_ = std::exchange(steady_, true);
  child_stack.clear();
  // Flipping the mask makes every slot whose word reads claimed now read
  // unclaimed. A word that reads unclaimed now holds an older pass's parity,
  // which may be the next one's, so such words are written over first,
  // unless there are none: `claimed_slots_` counts the words that read
  // claimed, as every writer of a word keeps it (the claims of
  // `update_node`, `remake_free_slot`, `claim_kept` and `claim_free`, which
  // puts back what it claimed, a new slot's word, and `compact`, which
  // counts them again). A pass that claims every slot, as one that keeps
  // the whole tree does, leaves the next one nothing to write.
  if (claimed_slots_ != slot_owner_.size()) std::ranges::fill(slot_owner_, pass_mask_);
  pass_mask_ ^= kPassBit;
  claimed_slots_ = 0;
  dirty_only_claimed_ = dirty.empty();
  expected = key_count_;
  seen = 0;
  stop_handing_styles();
  hands_styles_ = nodes.empty() && free.empty();
}

LayoutStore::Update LayoutStore::update_node(std::uint64_t key, std::uint32_t owner,
                                             PackedStyle&& style, bool measured,
                                             std::uint64_t measure, bool measure_changed,
                                             std::uint64_t mark, bool force, KeptBoxes boxes) {
  // 1. This node's children are the stack entries above the mark.
  if (mark > child_stack.size()) base::fatal("layout child stack below its mark");
  auto start = static_cast<std::uint32_t>(children_end_);
  auto count = static_cast<std::uint32_t>(child_stack.size() - mark);
  // Most nodes are leaves, with no entries to move.
  if (count > 0) {
    append_children(std::span(child_stack).subspan(mark));
    child_stack.resize(mark);
  }

  // A tree built again finds each key in the table, which holds a slot
  // for every id handed out densely: one array read a node.
  const std::optional<std::uint32_t> found = key_slot(key);
  if (!found) {
    // The new node is made where it stays: a first frame makes every node
    // of the tree, and a node built aside and moved in costs it twice.
    const std::uint32_t word = count | LayoutNode::kDirty | (measured ? LayoutNode::kMeasured : 0);
    std::uint32_t index = 0;
    if (!free.empty()) {
      index = remake_free_slot(owner, std::move(style), measured ? measure : 0, start, word);
    } else {
      index = static_cast<std::uint32_t>(nodes.size());
      nodes.emplace_back(std::move(style), measured ? measure : 0, start, word);
      check_owners(owner, 1);
      slot_owner_.push_back(owner ^ pass_mask_);
      ++claimed_slots_;
      // Appended rather than resized: a first frame appends every slot. A
      // slot past the table counts as written, which only a store filled
      // by hand leaves.
      if (box_written_at_.size() + 1 == nodes.size()) box_written_at_.push_back(frame_);
    }
    set_slot_key(index, key);
    dirty.push_back(index);
    // Ids are handed out in order, so the nodes the store has room for
    // take the ids after this one: the table makes room for them at once
    // rather than doubling as a first frame's ids arrive. An id far past
    // the room (a hashed one) grows it no further than setting it would.
    const std::size_t spare = nodes.capacity() - nodes.size();
    if (key >= key_slots_.room() && key - key_slots_.room() <= spare)
      key_slots_.reserve(key + 1 + spare);
    // The lookup found no slot for the key: it is new to the table.
    key_slots_.set(key, index);
    ++key_count_;
    return {index, true};
  }

  stop_handing_styles();
  std::uint32_t i = *found;
  LayoutNode& n = nodes[i];
  const bool was_unclaimed = !claims().claimed(i);
  if (was_unclaimed) {
    ++seen;
    ++claimed_slots_;
  } else {
    steady_ = false;
  }
  check_owners(owner, 1);
  slot_owner_[i] = owner ^ pass_mask_;
  // An owner flattened afresh holds no boxes, unless it took them over.
  if (boxes == KeptBoxes::Unknown) note_box_written(i);

  const std::vector<std::uint32_t>& old_array = was_unclaimed ? last_children() : children;
  bool children_changed = n.child_count() != count;
  // Entries that stand at their own place in the array they are compared
  // with are the very entries.
  if (!children_changed && count > 0 && (&old_array != &children || n.children_start != start)) {
    if (n.children_start + count > old_array.size())
      base::fatal("layout children run out of range");
    children_changed = !std::equal(children.begin() + start, children.begin() + start + count,
                                   old_array.begin() + n.children_start);
  }
  bool style_changed = !packed_style_eq(n.style, style);
  if (style_changed) n.style = std::move(style);
  n.children_start = start;

  bool unchanged = !style_changed && !children_changed;
  bool old_dirty = n.dirty();
  bool queue = false;
  bool dirty_bit = false;
  if (n.measured() == measured) {
    if (measured && n.measure != measure) measure_changed = true;
    dirty_bit = !(unchanged && !old_dirty && !measure_changed);
    queue = !(old_dirty || (unchanged && !measure_changed));
  } else {
    measure_changed = true;
    dirty_bit = true;
    queue = !old_dirty;
  }
  n.children_word =
      count | (dirty_bit ? LayoutNode::kDirty : 0) | (measured ? LayoutNode::kMeasured : 0);
  n.measure = measured ? measure : 0;
  bool changed = style_changed || children_changed || measure_changed || force;
  // A node changed only below keeps its cache until the layout finds out
  // whether its answers changed; the dirty list holds it without the mark.
  bool held = changed && !style_changed && !children_changed && !measure_changed && !old_dirty &&
              !node_cache_empty(n);
  if (held) {
    dirty.push_back(i);
    may_hold_caches_ = true;
  } else if (changed) {
    clear_node_cache(n);
  }
  if (queue) dirty.push_back(i);
  return {i, changed, !style_changed};
}

// Out of line: the node built aside for the move in would give
// `update_node` a frame that every node it finds again pays for.
std::uint32_t LayoutStore::remake_free_slot(std::uint32_t owner, PackedStyle&& style,
                                            std::uint64_t measure, std::uint32_t start,
                                            std::uint32_t word) {
  stop_handing_styles();
  const std::uint32_t index = free.back();
  free.pop_back();
  // A freed slot a run kept this pass all the same is made over under it.
  if (claims().claimed(index)) {
    steady_ = false;
  } else {
    ++claimed_slots_;
  }
  nodes[index] = LayoutNode(std::move(style), measure, start, word);
  check_owners(owner, 1);
  slot_owner_[index] = owner ^ pass_mask_;
  note_box_written(index);
  return index;
}

// While the pass is shared, its entries are the last pass's at the same
// places: it passes over entries only where they are equal, or are the
// very entries (`copy_prev_children`), and no entry is written again
// within a pass, as the arrays only grow and `compact` runs after the
// pass's end. So `children` is the last pass's array whole for the reads
// of it (the comparison of a node claimed afresh, `carry_children`,
// `children_stand`), and a node's start and count, below the pass's end,
// read the pass's own entries.
void LayoutStore::append_children(std::span<const std::uint32_t> entries) {
  if (children_shared_) {
    const std::span<const std::uint32_t> standing = std::span(children).subspan(children_end_);
    if (entries.size() <= standing.size() &&
        std::ranges::equal(entries, standing.first(entries.size()))) {
      children_end_ += entries.size();
      return;
    }
    part_children();
  }
  children.insert(children.end(), entries.begin(), entries.end());
  children_end_ += entries.size();
}

// The pass writes other entries than the last one from here on: its own so
// far go over to the other array, which it fills from now on, and the last
// pass's array stays whole for the reads of the nodes claimed later. The
// entries `append_children` is given stay where they are, in the array
// that is now `prev_children`.
void LayoutStore::part_children() {
  prev_children.assign(children.begin(),
                       children.begin() + static_cast<std::ptrdiff_t>(children_end_));
  std::swap(prev_children, children);
  children_shared_ = false;
}

// Inlined: a kept run moves its children in one or a few calls, and the
// call cost about as much as the copy of a run's few entries.
[[gnu::always_inline]] inline void LayoutStore::copy_prev_children(std::uint32_t from,
                                                                   std::uint32_t to) {
  if (from == to) return;
  // The last pass's entries at the place they are appended to are the
  // entries themselves.
  if (children_shared_ && from == children_end_) {
    children_end_ = to;
    return;
  }
  append_children(std::span(last_children()).subspan(from, to - from));
}

// Inlined, and its loop unrolled: a memo frame keeps hundreds of runs of a
// few nodes each, and the call and the loop's own steps cost about as much
// as the claims.
[[gnu::always_inline]] inline std::uint32_t LayoutStore::claim_kept(
    std::span<const std::uint32_t> slots, std::uint32_t first_owner) {
  const std::span<std::uint32_t> owners(slot_owner_);
  const std::uint32_t mask = pass_mask_;
  check_owners(first_owner, slots.size());
  std::uint32_t newly_claimed = 0;
  // The owners' words counted up, as in `claim_each`.
  std::uint32_t word = first_owner ^ mask;
#pragma GCC unroll 4
  for (const std::uint32_t index : slots) {
    if (index >= owners.size()) base::fatal("layout node index out of range");
    newly_claimed += (owners[index] ^ mask) >= kPassBit ? 1 : 0;
    owners[index] = word++;
  }
  seen += newly_claimed;
  claimed_slots_ += newly_claimed;
  // A node kept twice in one pass takes the later start.
  if (newly_claimed != slots.size()) steady_ = false;
  return newly_claimed;
}

// A node's children start and count are written by `update_node`, by a
// keep, by `remake_free_slot` and `reset_node`, and moved by `compact`; the
// children arrays only grow within a pass, and `compact` rewrites them. A
// second claim of a slot in a pass, a remake of a claimed slot, a reset and
// a compaction each end the pass's steadiness; a first claim of one of the
// run's slots in this pass, before this keep, leaves it claimed, which the
// keep refuses. So in a steady pass that followed the answer's pass, the
// run's nodes have the starts and counts the answer's keep gave them, into
// the last pass's array. Keeps before a store's first pass (pass 0) are
// never trusted: another store's first pass follows a pass 0 too.
// Inlined: asked once a kept run, its call cost about as much as its tests.
[[gnu::always_inline]] inline bool LayoutStore::children_stand(std::span<const std::uint32_t> slots,
                                                               const KeptChildren& last) const {
  if (last.pass == 0 || last.pass != prev_pass_ || !prev_steady_ || !steady_) return false;
  if (slots.front() != last.first_slot || slots.size() != last.slots) return false;
  return last.start == children_end_ && last.count <= last_children().size() - last.start;
}

void LayoutStore::carry_children(std::span<const std::uint32_t> slots) {
  // Spans and locals, so that the loop holds the tables in registers
  // rather than reading them again after each store.
  const std::span<LayoutNode> kept(nodes);
  const std::size_t prev_count = last_children().size();
  // The last pass's children not yet copied: [pending_from, pending_to).
  std::uint32_t pending_from = 0;
  std::uint32_t pending_to = 0;
  // Where the next kept node's children start in the new array.
  auto next_start = static_cast<std::uint32_t>(children_end_);
  for (const std::uint32_t index : slots) {
    if (index >= kept.size()) base::fatal("layout node index out of range");
    LayoutNode& n = kept[index];
    const std::uint32_t count = n.child_count();
    // Most kept nodes are leaves, with no children to carry over.
    if (count > 0) {
      if (n.children_start + count > prev_count) base::fatal("layout children run out of range");
      if (n.children_start != pending_to) {
        copy_prev_children(pending_from, pending_to);
        pending_from = n.children_start;
        pending_to = n.children_start;
      }
      pending_to += count;
    }
    n.children_start = next_start;
    next_start += count;
  }
  copy_prev_children(pending_from, pending_to);
}

// Inlined: a memo frame keeps hundreds of runs this way, and the call cost
// about as much as the tests. Only a pass that may find dirty slots it did
// not claim reads the nodes; the others test the owners' table alone, which
// grows and shrinks with the nodes (`update_node`, `compact`), so that its
// bound is theirs.
[[gnu::always_inline]] inline bool LayoutStore::claim_free(std::span<const std::uint32_t> slots,
                                                           std::uint32_t first_owner) {
  const std::span<std::uint32_t> owners(slot_owner_);
  check_owners(first_owner, slots.size());
  const auto claim = [&](auto mask) {
    return dirty_only_claimed_
               ? claim_each(owners, mask, owners.size(), slots, first_owner,
                            [](std::uint32_t) { return true; })
               : claim_each(owners, mask, std::min(owners.size(), nodes.size()), slots, first_owner,
                            [held = std::span<const LayoutNode>(nodes)](std::uint32_t index) {
                              return !held[index].dirty();
                            });
  };
  const bool claimed = pass_mask_ == 0 ? claim(PassMask<0>{}) : claim(PassMask<kPassBit>{});
  if (claimed) {
    seen += slots.size();
    claimed_slots_ += slots.size();
  }
  return claimed;
}

// The last pass's keep left the run's children side by side from
// `last->start`, each node's start among them, and nothing wrote a start
// or a count since: landing there again, the block moves whole, or stays
// where it stands, and no node is read. A slot this pass claimed before
// may hold other children.
[[gnu::always_inline]] inline KeptChildren LayoutStore::keep_children(
    std::span<const std::uint32_t> slots, const KeptChildren* last) {
  const auto first_start = static_cast<std::uint32_t>(children_end_);
  if (last != nullptr && children_stand(slots, *last)) {
    copy_prev_children(last->start, last->start + last->count);
  } else {
    carry_children(slots);
  }
  return {pass_, slots.front(), static_cast<std::uint32_t>(slots.size()), first_start,
          static_cast<std::uint32_t>(children_end_) - first_start};
}

KeptChildren LayoutStore::keep_run(std::span<const std::uint32_t> slots, std::uint32_t first_owner,
                                   KeptBoxes boxes, const std::optional<KeptChildren>& last) {
  if (slots.empty()) return {pass_, 0, 0, static_cast<std::uint32_t>(children_end_), 0};
  // Marked in a pass of their own, which a carry of held boxes skips.
  if (boxes == KeptBoxes::Unknown) {
    for (const std::uint32_t index : slots)
      note_box_written(index);
  }
  const std::uint32_t newly_claimed = claim_kept(slots, first_owner);
  return keep_children(slots, last && newly_claimed == slots.size() ? &*last : nullptr);
}

std::optional<KeptChildren> LayoutStore::keep_free_run(std::span<const std::uint32_t> slots,
                                                       std::uint32_t first_owner,
                                                       const std::optional<KeptChildren>& last) {
  if (slots.empty()) return keep_run(slots, first_owner, KeptBoxes::Held, last);
  if (!claim_free(slots, first_owner)) return std::nullopt;
  return keep_children(slots, last ? &*last : nullptr);
}

void LayoutStore::reset_node(std::uint32_t index) {
  stop_handing_styles();
  nodes[index] = LayoutNode{};
  steady_ = false;
  may_hold_caches_ = true;
  note_box_written(index);
  set_slot_key(index, kNoKey);
}

void LayoutStore::rekey_run(std::span<const RekeyEntry> run, std::uint32_t base) {
  for (const RekeyEntry& e : run) {
    if (const std::optional<std::uint32_t> found = key_slot(e.old_key)) {
      set_slot_key(*found, kNoKey);
      drop_key(e.old_key);
    }
  }
  for (std::size_t pos = 0; pos < run.size(); ++pos) {
    const RekeyEntry& e = run[pos];
    if (const std::optional<std::uint32_t> other = key_slot(e.new_key)) {
      reset_node(*other);
      free.push_back(*other);
      if (expected > 0) --expected;
    }
    claim_key(e.new_key, e.slot);
    set_slot_key(e.slot, e.new_key);
    keep_node(e.slot, base + static_cast<std::uint32_t>(pos));
  }
}

void LayoutStore::sweep_unclaimed() {
  for (const std::uint32_t slot : keyed_slots()) {
    if (claims().claimed(slot)) continue;
    drop_key(slot_key_[slot]);
    reset_node(slot);
    free.push_back(slot);
  }
}

void LayoutStore::end_frame(
    std::uint32_t& root_slot,
    const std::function<void(std::uint32_t owner, std::uint32_t slot)>& rebind) {
  for (std::uint32_t i : dirty) {
    if (i >= nodes.size()) continue;
    // A held cache no layout settled holds nothing known.
    if (!nodes[i].dirty()) clear_node_cache(nodes[i]);
    nodes[i].children_word &= ~LayoutNode::kDirty;
  }
  stop_handing_styles();
  dirty.clear();
  may_hold_caches_ = false;
  close_children();
  ++frame_;
  if (nodes.capacity() >= 65 && nodes.capacity() >= 4 * key_count_) compact(root_slot, rebind);
}

void LayoutStore::compact(
    std::uint32_t& root_slot,
    const std::function<void(std::uint32_t owner, std::uint32_t slot)>& rebind) {
  // The nodes move to other slots, which no kept run's answer names.
  steady_ = false;
  std::size_t capacity = std::max<std::size_t>(2 * key_count_, 32);
  std::vector<std::uint32_t> remap(nodes.size(), kUnclaimed);
  std::vector<LayoutNode> moved;
  std::vector<std::uint32_t> owners;
  std::size_t claimed = 0;
  std::vector<std::uint64_t> keys;
  moved.reserve(capacity);
  owners.reserve(capacity);
  keys.reserve(capacity);
  for (const std::uint32_t old_index : keyed_slots()) {
    const std::uint64_t key = slot_key_[old_index];
    auto new_index = static_cast<std::uint32_t>(moved.size());
    remap[old_index] = new_index;
    key_slots_.set(key, new_index);
    keys.push_back(key);
    moved.push_back(std::exchange(nodes[old_index], LayoutNode{}));
    clear_node_cache(moved.back());
    owners.push_back(slot_owner_[old_index]);
    const std::uint32_t owner = claims().owner(old_index);
    if (owner != kUnclaimed) {
      rebind(owner, new_index);
      ++claimed;
    }
  }
  if (root_slot < remap.size() && remap[root_slot] != kUnclaimed) root_slot = remap[root_slot];
  for (std::uint32_t& c : children) {
    if (c < remap.size()) c = remap[c];
  }
  nodes = std::move(moved);
  slot_owner_ = std::move(owners);
  claimed_slots_ = claimed;
  slot_key_ = std::move(keys);
  keys_written_in_ = pass_;
  // The moved boxes are the ones the committed list holds.
  box_written_at_.assign(nodes.size(), 0);
  free.clear();
  children.reserve(capacity);
  prev_children = std::vector<std::uint32_t>();
  prev_children.reserve(capacity);
  child_stack.reserve(64);
}

void LayoutStore::clear_all_caches() {
  for (LayoutNode& n : nodes)
    clear_node_cache(n);
}

}  // namespace tarn
