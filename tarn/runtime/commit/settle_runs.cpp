#include "tarn/runtime/commit/settle_runs.h"

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "tarn/memo/reuse_record.h"
#include "tarn/runtime/commit/joined_runs.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/queries/node_queries.h"
#include "tarn/runtime/scroll/scroll_state.h"
#include "tarn/runtime/scroll/scroll_state_at.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn::commit {
namespace {

// Anchored and aspect-fitted nodes are placed after layout, so their layout
// rectangle does not tell where the scene shows them.
bool plain_semantics(const RetainedNode& n) {
  return n.anchor() == nullptr && (!n.semantic_record || !(*n.semantic_record)->alternate);
}

// The test each record of a run must pass. A run is thousands of records
// and a request is one: what the request says is read once here, and the
// request's lists and colours, which the apply step leaves empty and off,
// are looked at only when it has them, so that a record costs only the
// reads that can tell it apart.
class RecordTest {
 public:
  RecordTest(const Scene& scene, const SettleRequest& request)
      : scene_(scene),
        request_(request),
        asks_more_(!request.first_ids.empty() || !request.second_ids.empty() ||
                   request.check_colors) {}

  // The record's scene slot when it settles, kNone otherwise.
  [[nodiscard]] std::uint32_t settled_slot(const RetainedNode& now,
                                           const RetainedNode& before) const {
    if (!same_place(now, before)) return kNone;
    const std::uint32_t slot = clean_slot(now.node_id);
    if (slot == kNone || !text_stands(now)) return kNone;
    if (asks_more_ && !passes_request(now.node_id, slot)) return kNone;
    return slot;
  }

  // Whether each record settles against its counterpart; `before` is as
  // long as `now`. The records are most of the commit's: the tests that
  // read only the records and the scene share one loop, which reads each
  // record's id once, and the text test, which calls out, has a loop of
  // its own over what the scene test let through.
  [[nodiscard]] bool all_settle(std::span<const RetainedNode> now,
                                std::span<const RetainedNode> before) const {
    for (std::size_t i = 0; i < now.size(); ++i)
      if (!same_place(now[i], before[i]) || clean_slot(now[i].node_id) == kNone) return false;
    for (const RetainedNode& n : now)
      if (!text_stands(n)) return false;
    if (asks_more_)
      for (const RetainedNode& n : now)
        if (!passes_request(n.node_id, scene_.slot_of(n.node_id))) return false;
    return true;
  }

 private:
  // Equal lane by lane as floats (0 matches -0, NaN matches nothing): on
  // SSE2 one compare of the four lanes, which every record of a run pays.
  static bool same_rect(const std::array<float, 4>& a, const std::array<float, 4>& b) {
#if defined(__SSE2__)
    return _mm_movemask_ps(_mm_cmpeq_ps(_mm_loadu_ps(a.data()), _mm_loadu_ps(b.data()))) == 0xF;
#else
    return (a[0] == b[0]) & (a[1] == b[1]) & (a[2] == b[2]) & (a[3] == b[3]);
#endif
  }

  // What the retained records tell alone: the same node, laid out in the
  // same place, placed where its layout says.
  [[nodiscard, gnu::always_inline]] static bool same_place(const RetainedNode& now,
                                                           const RetainedNode& before) {
    return now.node_id == before.node_id && same_rect(now.laid_rect, before.laid_rect) &&
           plain_semantics(now);
  }

  // The node's scene slot while no write since the scene's last pass waits
  // on it, kNone otherwise.
  [[nodiscard, gnu::always_inline]] std::uint32_t clean_slot(std::uint64_t id) const {
    const std::uint32_t slot = scene_.slot_of(id);
    return slot == kNone || scene_.dirty(slot) ? kNone : slot;
  }

  [[nodiscard, gnu::always_inline]] bool text_stands(const RetainedNode& n) const {
    return !n.text || (request_.text_unchanged && request_.text_unchanged(n.node_id));
  }

  [[nodiscard]] bool passes_request(std::uint64_t id, std::uint32_t slot) const {
    const auto listed = [id](std::span<const std::uint64_t> ids) {
      return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    if (listed(request_.first_ids) || listed(request_.second_ids)) return false;
    return !request_.check_colors || !scene_.base_color(slot, prop::kFill);
  }

  const Scene& scene_;
  const SettleRequest& request_;
  bool asks_more_;
};

// The scene's frame of the run's first node is its layout place in its
// parent, less the parent's scroll offset, and no reorder motion shifts it.
bool root_settles(const SettleRecords& records, const RecordTest& test,
                  std::span<const RetainedNode> new_nodes, std::uint64_t index,
                  const RetainedNode& before) {
  const RetainedNode& now = new_nodes[index];
  const std::uint32_t slot = test.settled_slot(now, before);
  if (slot == kNone) return false;
  const Scene& scene = records.motion.scene;
  const Rect frame =
      scene.frame_rect_at(slot, now.node_id, prop::kFrame).value_or(scene.node(slot).base_frame);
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
  // Only a growing list shifts its rows.
  return frame == placed &&
         (records.motion.growth_states.empty() ||
          row_reorder_shift(records.motion, new_nodes, static_cast<std::uint32_t>(index)) == 0.0);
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
  const RecordTest test(records.motion.scene, *request);
  for (const ReuseRecord& r : runs) {
    if (r.path_unchanged != 1 || r.count == 0 || !inside(r.old_start, r.count, old_nodes.size()) ||
        !inside(r.new_start, r.count, new_nodes.size()))
      continue;
    // The root's test includes the test of every record, so the rest of
    // the run starts after it either way.
    const bool root = root_settles(records, test, new_nodes, r.new_start, old_nodes[r.old_start]);
    if (!root && !request->first_ids.empty()) continue;
    const std::uint64_t from = root ? 0 : 1;
    if (from < r.count && test.all_settle(new_nodes.subspan(r.new_start + 1, r.count - 1),
                                          old_nodes.subspan(r.old_start + 1, r.count - 1)))
      append_joined(out, {r.new_start + from, r.old_start + from, r.count - from});
  }
  return out;
}

}  // namespace tarn::commit
