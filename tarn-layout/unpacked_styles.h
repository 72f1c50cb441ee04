#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/flexgrid/style.h"
#include "tarn-layout/packed_style.h"

namespace tarn {

// Styles hold no resources: the room of unpacked styles goes back without
// destroying them.
struct StyleRoomFree {
  std::size_t count = 0;
  void operator()(flexgrid::BoxStyle* styles) const {
    std::allocator<flexgrid::BoxStyle>().deallocate(styles, count);
  }
};

// The compact styles a layout has read, unpacked once for each distinct
// style: an algorithm asks for a node's style at each of its several
// layouts of the node and of its parent, and the nodes of a tree share few
// styles (every row of a list has the same). A compact style unpacks from
// its data bytes alone, so nodes whose bytes are equal share one entry, and
// a layout writes one pointer a node rather than a whole style. Nothing
// writes a style while a layout runs, and each layout starts with no node's
// entry known; entries never move, so the engine may hold a style while it
// lays out further nodes. The store keeps one between layouts, so that a
// relayout finds its room taken already.
class UnpackedStyles {
 public:
  UnpackedStyles() = default;

  // Each layout starts with nothing unpacked, in room for `count` nodes,
  // but for the styles handed over since the last layout.
  void begin_layout(std::size_t count);
  // The style of a node just made, unpacked while its maker has its bytes
  // at hand: by the first layout after it, a tree's records lie far behind
  // in memory, and that layout would wait on each node's style. The first
  // one handed over after a layout starts the room over, for `room` nodes.
  // False once the room is spent, when none stands.
  bool hand_over(std::uint32_t node, const PackedStyle& packed, std::size_t room);
  // The styles handed over stand no longer: a style was written since.
  void drop_handed() { handed_ = false; }
  // The node's style if this layout has read it: the engine asks again and
  // again, and the answer then needs no read of the node's record.
  [[nodiscard]] const flexgrid::BoxStyle* known(std::uint32_t node) const {
    return node < filled_.size() && filled_[node] != 0 ? of_node_[node] : nullptr;
  }
  const flexgrid::BoxStyle& fill(std::uint32_t node, const PackedStyle& packed) {
    of_node_[node] = &unpack(node, packed);
    filled_[node] = 1;
    return *of_node_[node];
  }
  // The nodes the room holds a style for, the most a layout can unpack.
  [[nodiscard]] std::size_t room() const { return room_; }

 private:
  // A compact style's data bytes: all but the box pointer.
  using DataWords = std::array<std::uint64_t, 7>;
  struct Entry {
    DataWords words{};
    const flexgrid::BoxStyle* style = nullptr;
  };
  // A tree this small unpacks into each node's own slot: looking its styles
  // up would cost more than it saves.
  static constexpr std::size_t kOwnSlots = 32;
  const flexgrid::BoxStyle& unpack(std::uint32_t node, const PackedStyle& packed);
  const flexgrid::BoxStyle& shared(const PackedStyle& packed);
  // A style the table does not hold yet, unpacked into the room and
  // entered at `open`. Out of line: a tree's few styles take it, and its
  // unpacking would weigh on every other node's lookup; it takes the
  // style's words again from `packed`, so that a lookup that finds its
  // entry keeps them in registers rather than writing them out for it.
  [[gnu::noinline]] const flexgrid::BoxStyle& add_shared(Entry& open, const PackedStyle& packed);
  void grow_table();

  // Each node's entry, where its byte in `filled_` is set: a layout marks a
  // byte a node, not a pointer, before it reads a style. A boxed style's
  // entry is its box.
  std::vector<std::uint8_t> filled_;
  std::unique_ptr<const flexgrid::BoxStyle*[]> of_node_;
  // Room for one style a node; taken when the tree outgrows it, filled only
  // where written.
  std::size_t room_ = 0;
  std::unique_ptr<flexgrid::BoxStyle, StyleRoomFree> styles_;
  // The nodes of this layout.
  std::size_t count_ = 0;
  std::size_t used_ = 0;
  // Open addressing over the styles by their data bytes; a power of two
  // long, at most half full, and made on the first style unpacked.
  std::vector<Entry> table_;
  // Whether the entries filled so far were handed over, for the next
  // layout to take as they are.
  bool handed_ = false;
};

}  // namespace tarn
