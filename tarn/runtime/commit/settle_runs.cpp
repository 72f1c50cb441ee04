#include "tarn/runtime/commit/settle_runs.h"

#include <algorithm>

#include "tarn/memo/reuse_record.h"
#include "tarn/runtime/commit/joined_runs.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/queries/node_queries.h"
#include "tarn/runtime/scroll/scroll_state.h"
#include "tarn/runtime/scroll/scroll_state_at.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn::commit {
namespace {

bool listed(std::span<const std::uint64_t> ids, std::uint64_t id) {
  return !ids.empty() && std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Anchored and aspect-fitted nodes are placed after layout, so their layout
// rectangle does not tell where the scene shows them.
bool plain_semantics(const RetainedNode& n) {
  return n.anchor() == nullptr && (!n.semantic_record || !(*n.semantic_record)->alternate);
}

bool record_settles(const SettleRecords& records, const RetainedNode& now,
                    const RetainedNode& before, const SettleRequest& request) {
  if (now.node_id != before.node_id || now.laid_rect != before.laid_rect) return false;
  const std::uint32_t slot = records.motion.scene.slot_of(now.node_id);
  if (slot == kNone || records.motion.scene.node(slot).dirty) return false;
  if (!plain_semantics(now)) return false;
  if (listed(request.first_ids, now.node_id) || listed(request.second_ids, now.node_id))
    return false;
  if (now.text && (!request.text_unchanged || !request.text_unchanged(now.node_id))) return false;
  return !request.check_colors || !records.motion.scene.base_color(slot, prop::kFill);
}

// The scene's frame of the run's first node is its layout place in its
// parent, less the parent's scroll offset, and no reorder motion shifts it.
bool root_settles(const SettleRecords& records, std::span<const RetainedNode> new_nodes,
                  std::uint64_t index, const RetainedNode& before, const SettleRequest& request) {
  const RetainedNode& now = new_nodes[index];
  if (!record_settles(records, now, before, request)) return false;
  const std::uint32_t slot = records.motion.scene.slot_of(now.node_id);
  const Rect frame = records.motion.scene.frame_rect(now.node_id, prop::kFrame)
                         .value_or(records.motion.scene.node(slot).base_frame);
  float sx = 0.0f;
  float sy = 0.0f;
  if (now.parent) {
    if (const ScrollState* s =
            scroll_state_at(records.tree, records.scroll, new_nodes[*now.parent].path)) {
      sx = static_cast<float>(s->x);
      sy = static_cast<float>(s->y);
    }
  }
  const Rect placed{now.local_pos.x - sx, now.local_pos.y - sy, now.size.x, now.size.y};
  return frame == placed &&
         row_reorder_shift(records.motion, new_nodes, static_cast<std::uint32_t>(index)) == 0.0;
}

bool inside(std::uint64_t start, std::uint64_t count, std::size_t size) {
  return start <= size && count <= size - start;
}

}  // namespace

std::vector<SettledRun> settle_reused_runs(const SettleRecords& records,
                                           std::span<const RetainedNode> old_nodes,
                                           std::span<const RetainedNode> new_nodes,
                                           std::span<const ReuseRecord> runs,
                                           const SettleRequest* request) {
  std::vector<SettledRun> out;
  if (request == nullptr) return out;
  for (const ReuseRecord& r : runs) {
    if (r.path_unchanged != 1 || r.count == 0 || !inside(r.old_start, r.count, old_nodes.size()) ||
        !inside(r.new_start, r.count, new_nodes.size()))
      continue;
    std::uint64_t from = 0;
    if (!root_settles(records, new_nodes, r.new_start, old_nodes[r.old_start], *request)) {
      if (!request->first_ids.empty()) continue;
      from = 1;
    }
    bool all = true;
    for (std::uint64_t i = from; i < r.count && all; ++i)
      all =
          record_settles(records, new_nodes[r.new_start + i], old_nodes[r.old_start + i], *request);
    if (all && from < r.count)
      append_joined(out, {r.new_start + from, r.old_start + from, r.count - from});
  }
  return out;
}

}  // namespace tarn::commit
