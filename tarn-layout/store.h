#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "base/node_slots.h"
#include "tarn-layout/cache.h"
#include "tarn-layout/height_reads.h"
#include "tarn-layout/packed_style.h"
#include "tarn-layout/unpacked_styles.h"

namespace tarn {

// One element's layout node: style, children, cache and the engine's result.
struct LayoutNode {
  LayoutNode() noexcept;
  // A new node, made in its place with its style, measure key and
  // children: a first frame makes every node of its tree this way.
  LayoutNode(PackedStyle&& node_style, std::uint64_t measure_key, std::uint32_t start,
             std::uint32_t word) noexcept
      : style(std::move(node_style)),
        children_start(start),
        children_word(word),
        measure(measure_key) {}

  // What every visit of the layout and of the flatten reads comes first,
  // side by side: the store is larger than a core's cache, and a pass over
  // many nodes pays for each line of a node it touches.
  PackedStyle style;
  std::uint32_t children_start = 0;
  std::uint32_t children_word = 0;  // bits 0-29 count, 30 dirty, 31 measured leaf
  std::uint32_t cache_flags = 0;
  float baseline = NAN;       // first baseline of the cached final layout
  std::uint64_t measure = 0;  // measure key of a measured leaf
  CacheInline cache;
  std::unique_ptr<CacheExtra> cache_extra;
  float inset[4] = {0, 0, 0, 0};  // padding plus border: left, top, right, bottom
  float location[2] = {0, 0};     // border box, relative to the parent
  float size[2] = {0, 0};
  // The tracks of a grid container as its last full layout placed them.
  std::unique_ptr<flexgrid::GridDetail> grid_detail;

  static constexpr std::uint32_t kCountMask = 0x3FFFFFFF;
  static constexpr std::uint32_t kDirty = 1u << 30;
  static constexpr std::uint32_t kMeasured = 1u << 31;
  [[nodiscard]] std::uint32_t child_count() const { return children_word & kCountMask; }
  [[nodiscard]] bool dirty() const { return (children_word & kDirty) != 0; }
  [[nodiscard]] bool measured() const { return (children_word & kMeasured) != 0; }
};

// Defaulted apart from its declaration, so that a node made empty is built
// from the initialisers without first zeroing it whole.
inline LayoutNode::LayoutNode() noexcept = default;

// A flat-list record taken over under a new key (memo reuse).
struct RekeyEntry {
  std::uint64_t old_key = 0;
  std::uint64_t new_key = 0;
  std::uint32_t slot = 0;
};

// Where a kept run's children stood in the children array of the pass that
// kept it: `count` entries from `start`, side by side in the run's order, for
// the run of `slots` nodes from `first_slot`.
struct KeptChildren {
  std::uint64_t pass = 0;
  std::uint32_t first_slot = 0;
  std::uint32_t slots = 0;
  std::uint32_t start = 0;
  std::uint32_t count = 0;
};

// The layout engine's view of the element tree, kept from frame to frame.
class LayoutStore {
 public:
  static constexpr std::uint32_t kUnclaimed = 0xFFFFFFFF;
  static constexpr std::uint64_t kNoKey = 0;
  // Owners lie below this bit: the slots' claims carry the pass's parity
  // in it (`SlotClaims`).
  static constexpr std::uint32_t kPassBit = 0x80000000;

  static LayoutStore with_capacity(std::size_t n);
  // Room for `n` nodes in the per-node tables, so that a tree of known size
  // fills them without moving them as they grow.
  void reserve(std::size_t n);

  // Frame start: every node is unclaimed, and the pass's children array
  // starts empty, over the last pass's (`children`).
  void begin_frame();
  // Which slots this pass claimed, and for which owners. A slot's word is
  // its owner xored with the mask of the pass that claimed it; the mask
  // flips its top bit each pass, so that a slot the last pass claimed reads
  // unclaimed in this one without a write (`begin_frame`).
  struct SlotClaims {
    std::span<const std::uint32_t> words;
    std::uint32_t mask = 0;
    [[nodiscard]] std::size_t size() const { return words.size(); }
    [[nodiscard]] bool claimed(std::uint32_t slot) const { return (words[slot] ^ mask) < kPassBit; }
    // kUnclaimed for a slot this pass has not claimed.
    [[nodiscard]] std::uint32_t owner(std::uint32_t slot) const {
      const std::uint32_t owner = words[slot] ^ mask;
      return owner < kPassBit ? owner : kUnclaimed;
    }
  };
  [[nodiscard]] SlotClaims claims() const { return {slot_owner_, pass_mask_}; }
  struct Update {
    std::uint32_t index;
    bool changed;
    // The key's node was there before, with this very style.
    bool same_style = false;
  };
  // Whether the owner taking a kept node over holds the boxes the last
  // frame's read-back gave the node's owner: then only a layout that
  // moves the node's box makes it read back again.
  enum class KeptBoxes : std::uint8_t { Unknown, Held };
  Update update_node(std::uint64_t key, std::uint32_t owner, PackedStyle&& style, bool measured,
                     std::uint64_t measure, bool measure_changed, std::uint64_t mark, bool force,
                     KeptBoxes boxes = KeptBoxes::Unknown);
  // Unpacks the style of the node `update_node` just made at `index`,
  // while the caller has it at hand, for the layout of this pass to find
  // (`UnpackedStyles::hand_over`): so in a pass that began on an empty
  // store, as a first frame's does, until a style is written otherwise.
  void hand_over_style(std::uint32_t index) {
    if (hands_styles_)
      hands_styles_ = unpacked_styles.hand_over(index, nodes[index].style, nodes.capacity());
  }
  void keep_node(std::uint32_t index, std::uint32_t owner, KeptBoxes boxes = KeptBoxes::Unknown) {
    keep_run(std::span(&index, 1), owner, boxes);
  }
  // Keeps the nodes at `slots` for the owners from `first_owner` on, in
  // order, as that many `keep_node` calls would. A run kept whole last
  // frame has its children side by side, so they move in one insert; and
  // given where they stood (`last`, the answer of the last pass's keep of
  // these very slots), a run whose children land where they stood keeps
  // every node's children start as it is. Answers where they stand now.
  KeptChildren keep_run(std::span<const std::uint32_t> slots, std::uint32_t first_owner,
                        KeptBoxes boxes = KeptBoxes::Unknown,
                        const std::optional<KeptChildren>& last = std::nullopt);
  // Keeps the nodes at `slots` as `keep_run` with held boxes does, when
  // each lies inside the store, is not yet claimed by this pass and is not
  // dirty; else changes nothing and answers none. One walk of the slots
  // both tests and claims them.
  std::optional<KeptChildren> keep_free_run(std::span<const std::uint32_t> slots,
                                            std::uint32_t first_owner,
                                            const std::optional<KeptChildren>& last);
  void rekey_run(std::span<const RekeyEntry> run, std::uint32_t base);
  void sweep_unclaimed();
  // `rebind(owner, slot)` gives the flat-list record at `owner` its new
  // layout slot when the store compacts.
  void end_frame(std::uint32_t& root_slot,
                 const std::function<void(std::uint32_t owner, std::uint32_t slot)>& rebind);
  void clear_all_caches();
  void push_child(std::uint32_t index) { child_stack.push_back(index); }

  // Whether the slot's box may differ from what its owner holds: the
  // layout moved it, or a node was made or claimed there, since the last
  // frame ended. The read-back takes only such boxes again; a slot the
  // table does not cover counts as written.
  [[nodiscard]] bool box_written(std::uint32_t index) const {
    return written_boxes().written(index);
  }
  // The marks `box_written` reads, taken once by a read-back that asks for
  // every node of a list.
  struct WrittenBoxes {
    std::span<const std::uint64_t> written_at;
    std::uint64_t frame = 0;
    [[nodiscard]] bool written(std::uint32_t index) const {
      return index >= written_at.size() || written_at[index] == frame;
    }
  };
  [[nodiscard]] WrittenBoxes written_boxes() const { return {box_written_at_, frame_}; }
  void note_box_written(std::uint32_t index) {
    if (index < box_written_at_.size()) box_written_at_[index] = frame_;
  }

  // Inline: the engine asks for nodes and children several times per node
  // it lays out.
  [[nodiscard]] LayoutNode& node(std::uint32_t index) {
    if (index >= nodes.size()) base::fatal("layout node index out of range");
    return nodes[index];
  }
  [[nodiscard]] const LayoutNode& node(std::uint32_t index) const {
    if (index >= nodes.size()) base::fatal("layout node index out of range");
    return nodes[index];
  }
  [[nodiscard]] std::uint32_t child(const LayoutNode& n, std::size_t i) const {
    std::size_t at = n.children_start + i;
    if (i >= n.child_count() || at >= children.size())
      base::fatal("layout child position out of range");
    return children[at];
  }
  [[nodiscard]] std::size_t key_count() const { return key_count_; }
  // Whether the dirty list may hold a slot without the dirty mark, which
  // only a node changed only below, or a slot reset after it was queued,
  // leaves there: without one, a layout has no held cache to settle.
  [[nodiscard]] bool may_hold_caches() const { return may_hold_caches_; }
  // Whether only slots this frame claimed can be dirty: so when it began
  // with none queued. A mark is set only with the slot's entry on the dirty
  // list, or while it is there, and only `end_frame` empties the list,
  // clearing the marks of all it holds; within a frame the flatten marks
  // only the slots it claims, and the relayout those of the new list.
  [[nodiscard]] bool dirty_only_claimed() const { return dirty_only_claimed_; }
  // Each slot's key, kNoKey for a free one.
  [[nodiscard]] std::span<const std::uint64_t> slot_keys() const { return slot_key_; }
  // Whether each slot the keep that answered `kept` claimed still holds
  // the key it held then: the keep was this store's in its last pass, and
  // no slot's key was written over since that pass began. Keeps before a
  // store's first pass (pass 0) are never trusted.
  [[nodiscard]] bool keys_stand(const KeptChildren& kept) const {
    return kept.pass != 0 && kept.pass == prev_pass_ && keys_written_in_ < kept.pass;
  }
  // The slot that holds `key`, if one does.
  // Inline: the commit asks it for each node of a run it takes over.
  [[nodiscard]] std::optional<std::uint32_t> key_slot(std::uint64_t key) const {
    const std::uint32_t slot = key_slots_.find(key);
    if (slot == base::NodeSlots::kNoSlot) return std::nullopt;
    return slot;
  }

  std::vector<LayoutNode> nodes;
  std::vector<std::uint32_t> free;
  // The children arrays: a node's children are `child_count` entries from
  // its `children_start`. A pass writes its array over the last pass's, in
  // place, for as long as it writes the entries that stand there, so that
  // a pass that builds the tree as the last one did writes none; meanwhile
  // `children` holds past this pass's end the last pass's entries, which no
  // node of this pass reads, until the frame ends. From the first entry
  // that differs on, the pass writes an array of its own, and the last
  // pass's is `prev_children`.
  std::vector<std::uint32_t> prev_children;
  std::vector<std::uint32_t> children;
  std::vector<std::uint32_t> child_stack;
  std::vector<std::uint32_t> dirty;
  std::uint64_t expected = 0;
  std::uint64_t seen = 0;
  // The tree view's unpacked styles, kept from one layout to the next.
  UnpackedStyles unpacked_styles;
  // The tree view's answers of which rows read a definite height.
  HeightReads height_reads;

 private:
  // Where this pass's children array ends in `children`.
  std::size_t children_end_ = 0;
  // Whether the pass's children so far are the last pass's entries at the
  // same places, so that `children` is the last pass's array whole.
  bool children_shared_ = false;
  // The slot of each key. Keys are node ids, handed out densely from 1, so
  // the table is an array read rather than a map entry per node.
  base::NodeSlots key_slots_;
  std::size_t key_count_ = 0;
  bool may_hold_caches_ = false;
  bool dirty_only_claimed_ = false;
  // The frame each slot's box was last written in, counted by `end_frame`:
  // a frame ends with every box written read back into the committed list.
  std::vector<std::uint64_t> box_written_at_;
  std::uint64_t frame_ = 1;
  // This pass and the last one, numbered across all stores, so that a kept
  // run's answer speaks of one pass of one store alone.
  std::uint64_t pass_ = 0;
  std::uint64_t prev_pass_ = 0;
  // Each slot's key (kNoKey for a free slot): the key the table gives
  // that slot, so that a slot holding the key answers the table's lookup.
  // Written by `set_slot_key` and `compact` alone.
  std::vector<std::uint64_t> slot_key_;
  // The pass in which a slot's key was last written over (`keys_stand`):
  // a key appended for a new slot writes over none.
  std::uint64_t keys_written_in_ = 0;
  // Each slot's claim word (`SlotClaims`), this pass's mask, and how many
  // words read claimed under it.
  std::vector<std::uint32_t> slot_owner_;
  std::uint32_t pass_mask_ = 0;
  std::size_t claimed_slots_ = 0;
  // Whether, since this pass began, no node was written again after its
  // slot was claimed, none was reset and the store did not compact: while
  // it holds, each node this pass kept has the children start and count
  // its keep gave it (`children_stand` names every writer of them).
  // `prev_steady_` says it of the last pass.
  bool steady_ = true;
  bool prev_steady_ = false;
  // Whether every style this pass wrote is that of a node it made, each
  // handed over (`hand_over_style`).
  bool hands_styles_ = false;
  // A style is written other than as a new node's: none handed stands.
  void stop_handing_styles() {
    hands_styles_ = false;
    unpacked_styles.drop_handed();
  }

  // A new node made in the last freed slot; answers the slot.
  std::uint32_t remake_free_slot(std::uint32_t owner, PackedStyle&& style, std::uint64_t measure,
                                 std::uint32_t start, std::uint32_t word);
  void reset_node(std::uint32_t index);
  // The last pass's children array: `children` while this pass writes
  // the entries that stand there.
  [[nodiscard]] const std::vector<std::uint32_t>& last_children() const {
    return children_shared_ ? children : prev_children;
  }
  // Appends `entries` to this pass's children array; they may lie in the
  // last pass's array.
  void append_children(std::span<const std::uint32_t> entries);
  // Appends the last pass's entries [from, to).
  void copy_prev_children(std::uint32_t from, std::uint32_t to);
  void part_children();
  // Drops the last pass's entries past this pass's array.
  void close_children() { children.resize(children_end_); }
  // Claims the kept slots for their owners; answers how many no owner
  // had claimed in this pass before.
  std::uint32_t claim_kept(std::span<const std::uint32_t> slots, std::uint32_t first_owner);
  // Claims the slots as `claim_kept` does when each is inside the store,
  // unclaimed and not dirty; else claims none and answers false.
  bool claim_free(std::span<const std::uint32_t> slots, std::uint32_t first_owner);
  // Moves the kept slots' children over; `last` where every slot was
  // claimed by this keep alone. Answers where they stand now.
  KeptChildren keep_children(std::span<const std::uint32_t> slots, const KeptChildren* last);
  // Whether the children `last` found stand in the last pass's array from
  // where this pass's array ends, still those of `slots`.
  [[nodiscard]] bool children_stand(std::span<const std::uint32_t> slots,
                                    const KeptChildren& last) const;
  // Moves the kept nodes' children over node by node.
  void carry_children(std::span<const std::uint32_t> slots);
  void claim_key(std::uint64_t key, std::uint32_t slot);
  void drop_key(std::uint64_t key);
  // The slots whose key is theirs in the table, in slot order.
  [[nodiscard]] std::vector<std::uint32_t> keyed_slots() const;
  void set_slot_key(std::uint32_t slot, std::uint64_t key);
  void compact(std::uint32_t& root_slot,
               const std::function<void(std::uint32_t owner, std::uint32_t slot)>& rebind);
};

}  // namespace tarn
