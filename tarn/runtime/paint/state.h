#pragma once

// Paint order: the retained tree is stored in pre-order, so painting in
// array order draws parents under children. Flying nodes, nodes drawn on
// top and the nodes attached to them by key are painted after everything
// else, and a z-order sorts siblings.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tarn/memo/reuse_record.h"
#include "tarn/runtime/paint/records/paint_order.h"

namespace tarn {

struct NodeCheckKey;
struct PaintCx;
struct PaintPassState;
struct RetainedNode;

namespace paint {

// The order for `nodes`, with `flying` the indices of the nodes in flight.
void compute_paint_order(std::span<const OrderNode> nodes, std::span<const std::uint32_t> flying,
                         TreeFlags flags, PaintOrder& out);

// What the order pass reads of each node, gathered node by node for a
// first commit's walk, which passes every node of a list that becomes the
// tree's as it stands while the node's first two lines are in cache: the
// notes, check keys and features the pass would find, without the pass
// reading the nodes again. It sizes and writes the pass's notes and the
// keep's key room, which nothing else resizes before `sync_state` reads
// them.
class OrderFill {
 public:
  // Room for `count` nodes of the tree the commit `commit` applies.
  OrderFill(PaintPassState& pass, std::uint64_t commit, std::size_t count);
  // Nodes are added in list order; `nodes` is the whole list.
  void add(std::span<const RetainedNode> nodes, std::uint32_t i);

  [[nodiscard]] std::size_t count() const { return notes_.size(); }
  [[nodiscard]] unsigned bits() const { return bits_; }
  [[nodiscard]] bool pre_order() const { return pre_order_; }

 private:
  std::span<OrderNote> notes_;
  // Empty when the keep decision will check no key.
  std::span<NodeCheckKey> keys_;
  unsigned bits_ = 0;
  bool pre_order_ = true;
};

// Recomputes the runtime's paint order and attached list. `carried` are
// the runs the commit took over whole from the tree the last call read:
// when that tree used no order feature, their nodes are not read again.
// `laid_texts`, when the commit tells them, are the texts of the tree laid
// out since the apply before, ascending, which the keep decision reads in
// place of the layouts of the carried texts (`keep_note_carried`).
// `gathered`, when the commit's walk filled one for the whole tree, stands
// for the pass over its nodes.
void sync_state(const PaintCx& px, std::span<const ReuseRecord> carried = {},
                std::optional<std::span<const std::uint32_t>> laid_texts = std::nullopt,
                const OrderFill* gathered = nullptr);

}  // namespace paint
}  // namespace tarn
